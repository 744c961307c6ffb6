#pragma once

#include "net/remote/remote_message.h"

namespace kiv {

// Applies a reply, a record event or a failure notice to the request that it is for, when it came
// over the link that the request went out on and names a request that was sent. The program finds
// its current record and its record buffer as it left them.
void RF_Client_Receive(const RemoteFileMessage& message, NodeCode sender, bool isFailureNotice);

}  // namespace kiv

#pragma once

#include "net/remote/remote_message.h"

namespace kiv {

// Applies a reply, a record event or a failure notice to the request that it is for. The program
// finds its current record and its record buffer as it left them.
void RF_Client_Receive(const RemoteFileMessage& message, bool isFailureNotice);

}  // namespace kiv

// Files between programs, in "884" packets over the node network. One thread sends and another
// receives; each is started when first needed. For the program's thread.
#pragma once

#include "net/messages/message_hooks.h"

namespace kiv {

// Cancels the file that is being sent.
void TQ_Queue_Send(const UploadRequest& request);

void TQ_Receive_Packet(std::string_view message, NodeCode sender, NodeCode link);
// What was arriving over that link fails.
void TQ_Link_Closed(NodeCode link);

// Cancels what is on its way in either direction, and waits for the threads.
void TransferQueue_Stop();

}  // namespace kiv

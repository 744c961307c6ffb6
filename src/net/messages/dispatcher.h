// Hands received messages to the program and to the run-time's services. Interpreter thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/nodes/network.h"

namespace kiv {

// Dispatches the message now when the program allows that and its resource is free; otherwise it
// waits in line for that resource. One that nobody declares is dropped.
void Mens_On_Message(ReceivedMessage message);

int64_t Mens_Processed_Count();

// Of the link over which the message that was handled last came.
NodeCode Mens_Sender_Code();
// Of the last message of that number; 0 when there was none.
NodeCode Mens_Last_Sender(int number);
// The server's message while the program-wide message handler runs; otherwise empty.
std::string_view Mens_Received_Body();

// Sends the text to a browser, and logs it.
void NET_Send_Error_Text(NodeCode client, uint16_t port, std::string_view text);

}  // namespace kiv

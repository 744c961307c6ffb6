// The transfer agents: one for each HTTP(S) connection, of which one is current and gets what the
// statements ask. For the program's thread. Results come later, as events.
#pragma once

#include "net/messages/message_hooks.h"
#include "net/transport/net_connection.h"

namespace kiv {

inline constexpr NodeCode kEveryAgent = 0;

// The new agent becomes the current one.
RuntimeError Mta_Start_Agent(const NetConnection& connection);
RuntimeError Mta_Use_Agent(NodeCode code);
// Reports the connection as ended, whereupon the agent is stopped.
RuntimeError Mta_Disconnect(NodeCode code);
// Abandons its transfers and waits for its threads.
void Mta_Stop(NodeCode code);

// When the local directory cannot be made, the answer is that Windows error.
RuntimeError Mta_Get_File(const DownloadRequest& request);
RuntimeError Mta_Put_File(const UploadRequest& request);
RuntimeError Mta_Check_Directory(const DirectoryCheck& request);

}  // namespace kiv

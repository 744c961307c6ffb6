#include "net/transfer/install.h"

#include "net/messages/message_hooks.h"
#include "net/nodes/node_hooks.h"
#include "net/transfer/agents.h"
#include "net/transfer/byte_counter.h"
#include "net/transfer/transfer_queue.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

RuntimeError Upload(const UploadRequest& request) {
  if (!request.node) return Mta_Put_File(request);
  TQ_Queue_Send(request);
  return RuntimeError::None;
}

void Stop_Transfers() {
  Mta_Stop(kEveryAgent);
  TransferQueue_Stop();
}

}  // namespace

void Install_File_Transfer() {
  Message_Hooks().transfers = {.useAgent = Mta_Use_Agent,
                               .disconnectAgent = Mta_Disconnect,
                               .stopAgent = Mta_Stop,
                               .download = Mta_Get_File,
                               .upload = Upload,
                               .checkDirectory = Mta_Check_Directory,
                               .onTransferMessage = TQ_Receive_Packet};
  Node_Hooks().startAgent = Mta_Start_Agent;
  Node_Hooks().onBytesSent = TQ_Count_Bytes;
  Node_Hooks().onLinkClosed = TQ_Link_Closed;
  Node_Hooks().stopTransferQueue = Stop_Transfers;
  // Before the closing phases, so that a transfer that one of them asks for is refused, and the
  // program told, rather than taken and then abandoned unheard.
  On_Shutdown(ShutdownStep::AfterWindowsClose, [] { Mta_Stop(kEveryAgent); });
  // Transfers can be started without a network too, and an agent by a closing phase.
  On_Shutdown(ShutdownStep::AfterClosingPhases, Stop_Transfers);
}

}  // namespace kiv

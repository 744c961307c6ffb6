/*
 * Connects the network layer with the rest of the run-time by filling the hooks of the
 * interpreter, the record files, the log and the nodes, and by registering the statements.
 * Install_Network only prepares this. The network itself starts in Start_Program_Network, at the
 * start-up step or from a statement, and from then on hands its messages to Mens_On_Message.
 */
#include "net/messages/install.h"

#include "db/isam/commit.h"
#include "db/record_hooks.h"
#include "net/messages/dispatcher.h"
#include "net/messages/message_hooks.h"
#include "net/messages/net_events.h"
#include "net/messages/notice_messages.h"
#include "net/messages/packing_statements.h"
#include "net/messages/program_thread.h"
#include "net/messages/statements.h"
#include "net/nodes/node_hooks.h"
#include "net/nodes/tunnel.h"
#include "net/security/key_file_store.h"
#include "net/transport/net_message_numbers.h"
#include "qz/base/clock.h"
#include "qz/base/log_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/builtins/processes/processes.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/settings.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr uint16_t kFileErrorText = 4;

std::optional<RuntimeError> Pump() {
  // Handed-over tasks run even when there is no network. An empty result tells the caller that no
  // queue was served, which is not the same as None, served without an error.
  Run_Handed_Over_Tasks();
  if (!NET_Queue_Is_Served()) return std::nullopt;
  NET_Pump();
  // A program without windows has no timer to hand over the messages that had to wait.
  if (Dispatch_Is_Allowed()) Release_Requested_Resource();
  return RuntimeError::None;
}

void Install_Interpreter_Hooks() {
  NetworkHooks& hooks = Network_Hooks();
  hooks.pump = Pump;
  hooks.broadcastEvent = [](uint16_t event) {
    // An event of the program concerns no file or record, so both are sent as 0.
    Mens_Broadcast_Record_Event(event, kProgramEventKind, 0, 0);
  };
  hooks.resumeReceiving = [] { NET_Set_Suspended(false); };
  hooks.flushSockets = NET_Flush_Sockets;
  hooks.shutdown = NET_Shutdown;
  hooks.loadKeyList = [](std::string_view file) {
    if (!LoadKeyList(file)) Log_Error(fmt::format("CLAVES: {} could not be read", file));
  };
}

void Install_Lower_Hooks() {
  // Not Pump: no remote file may be served from inside a file operation.
  Record_Hooks().pumpNetwork = NET_Pump;
  Record_Hooks().broadcastRecordEvent = [](RecordChangeOp change, FileNumber file,
                                           uint32_t record) {
    // Files also change in programs whose network is not running, and then there is nobody to
    // tell.
    if (NET_Is_Running()) Mens_Broadcast_Record_Event(0, Record_Event_Kind(change), file, record);
  };
  Log_Hooks().postText = [](std::string_view node, std::string_view text) {
    Mens_Post_Text(node, kFileErrorText, text);
  };
  Clock_Set_Reset_Callback(NET_Flush_Sockets);
  // Called ahead of sending, so that keyed files are committed by the time another node hears of a
  // change.
  Node_Hooks().beforeSending = Commit_Keyed_Files;
}

bool Start_Packing_Job(PackingRequest request) {
  // The end of the job comes back as a post to this program itself, so its own posts must be
  // served even if it never started a network.
  NET_Serve_Own_Posts({.onMessage = Mens_On_Message, .onPumpWanted = Request_Pump});
  return Pack_Start({request.mode, request.archive, request.names, request.isZip,
                     [continuation = request.continuation](uint16_t result) {
                       // Posted and not acted on here: the signal travels through the queue to
                       // Packing_Completed. The continuation is copied into the function, which
                       // may run after the request is gone.
                       Mens_Post_Signal(SignalTarget::Packing, result, continuation);
                     }});
}

void Install_Background_Work() {
  Message_Hooks().startPacking = Start_Packing_Job;
  On_Shutdown(ShutdownStep::AfterClosingPhases, Finish_Packing_Jobs);
  Listen_To_Child_Ends([](pid_t child) {
    if (NET_Is_Running()) Mens_Child_Ended(child);
  });
}

}  // namespace

RuntimeError Start_Program_Network() {
  // The start-up step and the statement that names the node both come here, so a second call must
  // do nothing. A program without network flags gets the same answer as a successful start.
  if (NET_Is_Running() || Program_Header().networkFlags == 0) return RuntimeError::None;
  NetworkOptions options{.flags = Program_Header().networkFlags,
                         .groupingLimit = Runtime_Settings().receivedMessageBalance,
                         .onMessage = Mens_On_Message,
                         .onEvent = Mens_Net_Event,
                         .onErrorText = Mens_Post_Error_Text,
                         .onPumpWanted = Request_Pump};
  const MessageDef* rawRecord = Find_Message(message_numbers::kRawRecord);
  // Only a declared message with a length above 0 sets the record length; otherwise the option
  // keeps its default.
  if (rawRecord != nullptr && rawRecord->dataLength > 0) {
    options.rawRecordLength = rawRecord->dataLength;
  }
  return NET_Error_To_Runtime_Error(NET_Init(std::move(options)));
}

void Install_Network() {
  Install_Send_Statements();
  Install_Connection_Statements();
  Install_Transfer_Statements();
  Install_Remote_Statements();
  Install_Packing_Statements();
  Install_Network_Builtins();
  Install_Interpreter_Hooks();
  Install_Lower_Hooks();
  Install_Background_Work();

  On_Env_Setting("QZ_QSTL", Tunnel_Run_Setting);
  On_Startup(StartupStep::Network, [] { Raise_Runtime_Error(Start_Program_Network()); });
  // "EQUIPO" in a closing phase starts it again.
  On_Shutdown(ShutdownStep::AfterClosingPhases, NET_Shutdown);
}

}  // namespace kiv

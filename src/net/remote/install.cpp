/*
 * Fills in the hooks through which the record files, the node links, the messages and the network
 * reach table replication and remote files. Replication is joined first, then remote files, and
 * the same call registers the step that shuts remote files down. What is stored here is called
 * later, as records change, messages arrive or timeouts are checked.
 */
#include "net/remote/install.h"

#include "db/record_hooks.h"
#include "net/nodes/node_hooks.h"
#include "net/remote/filter.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_server.h"
#include "net/remote/remote_service.h"
#include "net/remote/table_replicator.h"
#include "qz/base/clock.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/run.h"

namespace kiv {
namespace {

RuntimeError Announce_Tables(const CodeEntry& resume) {
  // Stays null when there is no code to resume, which is how Announce learns that nobody waits.
  // Otherwise the lambda holds its own copy of the entry, since `resume` is only a reference.
  std::shared_ptr<CompletionCall> whenArrived;
  if (resume) {
    whenArrived = std::make_shared<CompletionCall>();
    whenArrived->resume = [resume] { Run_Event_Code(resume); };
  }
  return TableReplicator::Get().Announce(whenArrived);
}

void Install_Replication() {
  TableReplicator* replicator = &TableReplicator::Get();
  Set_Table_Network(replicator);
  Node_Hooks().onNodeAdded = std::bind_front(&TableReplicator::OnNodeAdded, replicator);
  Node_Hooks().onNodeRemoved = std::bind_front(&TableReplicator::OnNodeRemoved, replicator);
  Message_Hooks().replication = {
      .onTableEvent = std::bind_front(&TableReplicator::OnMessage, replicator),
      .announce = Announce_Tables};
}

void Install_Remote_Files() {
  RecordHooks& records = Record_Hooks();
  records.notifyRemoteReaders = RF_Notify_Record_Change;
  records.openRemoteRequest = RF_Open_Request;
  records.closeRemoteRequests = RF_Close_Requests;
  records.remoteRequestState = RF_Request_State;
  records.requestMore = RF_Request_More;

  RemoteFileHooks& messages = Message_Hooks().remoteFiles;
  messages.onMessage = RF_Receive;
  messages.compileFilter = [](CodeCursor& code, RemoteQuery& query) {
    return Compile_Filter(code, query.filter);
  };
  messages.startQuery = RemoteCursor::Open;
  messages.setProcedure = RemoteCursor::SetProcedure;
  messages.askNextPage = [](OperandRef view) {
    return RemoteCursor::Restart({view.file, view.space});
  };

  // The clock is read at each check; a time captured here would never let a request expire.
  Network_Hooks().checkTimeouts = [] { RemoteCursor::Expire(Clock_Time_Seconds()); };
  On_Shutdown(ShutdownStep::AfterProgramFreed, RF_Shutdown);
}

}  // namespace

void Install_Remote_Records() {
  Install_Replication();
  Install_Remote_Files();
}

}  // namespace kiv

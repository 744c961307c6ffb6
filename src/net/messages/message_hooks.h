// What the statements and the dispatcher of this folder need from the services built on them. Each
// fills in its own members from its Install function. Where one is empty, a message for it is
// dropped and a statement fails with 3035. Called on the interpreter's thread, except where said.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/node_code.h"
#include "qz/builtins/packing/packing_worker.h"
#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/value.h"
#include "qz/program/message_def.h"

namespace kiv {

// In all of these a body comes without its three digits.

// --- Table replication

struct ReplicationHooks {
  // TableReplicator::OnMessage. False hands the event to the program as message 888.
  std::function<bool(std::string_view event, NodeCode sender, NodeCode source)> onTableEvent;
  // TableReplicator::Announce. `resume` is absent, or runs once the tables have arrived.
  std::function<RuntimeError(CodeEntry resume)> announce;
};

// --- Remote files

struct RemoteKeyCondition {
  uint8_t mode = 0;
  std::string value;    // as long as the key
  uint16_t length = 0;  // of the part that was given
};

// The operands of "REQUERIR".
struct RemoteQuery {
  std::string relayBlock;  // two letters, u16 count, u16 width, the elements
  OperandRef view;
  bool loopback = false;
  std::optional<OperandRef> alias;
  std::optional<int16_t> sharedCode;
  std::optional<Value> names;  // an array is whole, with `desc.length` of one element
  bool firstOption = false;
  bool secondOption = false;
  std::optional<uint32_t> pageSize;
  OperandRef key;
  std::optional<RemoteKeyCondition> lowerKey;
  std::optional<RemoteKeyCondition> upperKey;
  std::string filter;  // as compileFilter left it
  std::optional<int16_t> recordsWanted;
};

// The procedures of a remote query.
enum class RemoteEvent {
  End = 0,
  Page = 1,
  Adding = 2,
  Added = 3,
  Modified = 4,
  Deleted = 5,
  Failed = 6
};

struct RemoteFileHooks {
  // RF_Receive, for "887" and "886". Never inside a procedure that does not allow dispatching.
  std::function<void(std::string_view body, NodeCode sender, bool isFailureNotice)> onMessage;
  // Passes the filter's clauses, whatever their errors, and sets `query.filter`.
  std::function<RuntimeError(CodeCursor& code, RemoteQuery& query)> compileFilter;
  std::function<RuntimeError(const RemoteQuery& query)> startQuery;
  // Of the query that was started last.
  std::function<void(RemoteEvent event, CodeEntry procedure)> setProcedure;
  std::function<RuntimeError(OperandRef view)> askNextPage;
};

// --- File transfer

struct DownloadRequest {
  std::string file;
  std::string source;
  std::string target;
  int16_t decompress = 0;
  int16_t resume = 0;
  int16_t priority = 0;
};

struct UploadRequest {
  std::string file;
  std::string target;
  std::string name;
  int16_t compress = 1;
  int16_t priority = 0;
  // With a node the file goes through the transfer queue, and the rest applies.
  std::optional<std::string> node;
  int16_t decompress = 1;
  uint32_t from = 0;
  uint32_t to = 0;
  uint32_t speed = 0;
};

struct DirectoryCheck {
  std::string version;
  int16_t priority = 1;
  std::string directory;
};

// Starting an agent is in NodeHooks.
struct TransferHooks {
  std::function<RuntimeError(NodeCode)> useAgent;
  std::function<RuntimeError(NodeCode)> disconnectAgent;
  // 0 is all of them.
  std::function<void(NodeCode)> stopAgent;
  std::function<RuntimeError(const DownloadRequest&)> download;
  std::function<RuntimeError(const UploadRequest&)> upload;
  std::function<RuntimeError(const DirectoryCheck&)> checkDirectory;
  // What follows the header of an "884" body, from the sender that it names, over that link.
  std::function<void(std::string_view message, NodeCode sender, NodeCode link)> onTransferMessage;
};

// --- Packing

struct PackingRequest {
  PackingMode mode = PackingMode::Pack;
  std::string archive;
  std::vector<std::string> names;
  bool isZip = false;
  // The job ends with Mens_Post_Signal(SignalTarget::Packing, its result, these bytes).
  std::string continuation;
};

// --- Pages for browsers

struct BrowserRequest {
  NodeCode client = 0;
  uint16_t port = 0;
  std::optional<std::string_view> page;  // when it asks for a new one
  std::string_view body;
};

struct MessageHooks {
  ReplicationHooks replication;
  RemoteFileHooks remoteFiles;
  TransferHooks transfers;

  // Pack_Start. False when the job could not be started.
  std::function<bool(PackingRequest)> startPacking;

  std::function<bool(std::string_view page)> isKnownPage;
  std::function<void(const BrowserRequest&)> servePage;

  // The FIX gateway and the solver.
  std::function<void(std::string_view groups, std::string_view body)> sendFixMessage;
  std::function<void(const MessageDef&, std::string_view text, std::span<char> area)> storeFixText;
  std::function<void(std::string_view text)> setFixSequence;
  std::function<void(uint16_t value, std::string_view text)> signalSolver;

  // Asks the main window for a timer tick. On any thread, and it may do nothing else.
  std::function<void()> requestTick;
};

MessageHooks& Message_Hooks();

// The hook's answer, or 3035 when it is empty.
template <typename Hook, typename... Args>
RuntimeError Call_Service(const Hook& hook, Args&&... args) {
  return hook ? hook(std::forward<Args>(args)...) : RuntimeError::NotConnected;
}

}  // namespace kiv

/*
 * Keeps the list of remote views and groups that this program has asked for, and sends their open,
 * page and close messages. Opening adds a request, gives it a fresh counter and tells the server;
 * pages are then asked for by RF_Page_Window as the user moves through a record block, or by
 * RF_Request_Page. Replies find their request again through RF_Find_Addressee, by file, view and
 * counter. The list, the last counter and the paging switch are module-wide state without a lock.
 */
#include "net/remote/remote_request.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "db/file_table.h"
#include "db/memory/memory_storage.h"
#include "db/record_hooks.h"
#include "net/nodes/net_packet.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_routes.h"
#include "net/remote/remote_trace.h"

namespace kiv {
namespace {

using Requests = std::vector<std::shared_ptr<RemoteRequest>>;

constexpr uint32_t kScreensAhead = 2;
// The page's count has 16 bits: a count of 70000 is cut to 65535 instead of wrapping to 4464.
constexpr uint32_t kLargestPage = std::numeric_limits<uint16_t>::max();

struct {
  Requests requests;
  uint32_t openCounter = 0;
  bool paging = true;
  VisibleRows visibleRows;
} state;

ViewNumber View_Of(const FileGroup* group) { return group != nullptr ? group->def.number : 1; }

// The result is a list of its own that shares ownership, so a caller can take requests out of the
// state while it walks them.
Requests Requests_Of(const RecordFile& file, const FileGroup* group) {
  Requests found;
  for (const auto& request : state.requests) {
    if (&request->file == &file && (group == nullptr || request->view == View_Of(group)))
      found.push_back(request);
  }
  return found;
}

std::shared_ptr<RemoteRequest> Add_Request(RecordFile& file, ViewNumber view) {
  return state.requests.emplace_back(std::make_shared<RemoteRequest>(
      RemoteRequest{file, view, {file.Number(), view}, file.Def().fileCode}));
}

void Send(RemoteRequest& request, RemoteCode code, std::string data) {
  const RemoteFileMessage message{
      .code = code,
      .address = {.branch = Local_Node_Code(),
                  .file = request.alias.file,
                  .sharedCode = request.sharedCode,
                  .user = Local_Node_Code(),
                  .view = request.alias.view},
      .openCounter = request.openCounter,
      .result = RemoteFileMessage::kProtocolMark,
      .selection = code == RemoteCode::Page ? request.selection : RemoteSelection{},
      .data = std::move(data)};
  // The link is noted with each message, because RF_Client_Receive takes a reply only from that
  // sender.
  if (request.loopback) {
    RF_Post_Local(message.Body());
    request.link = kOwnPostSender;
  } else {
    request.link = RF_Send_Up(message.Body(), request.relayBlock);
  }
  Trace_Remote_Message("Envío de mensaje Archivos-Remotos", message);
  Trace_Remote({}, {{"~destino :", request.relayBlock},
                    {"~grupo:", request.page.groupName},
                    {"~seq grupo:", request.page.groupValue}});
}

// Or a close, which has the same data.
void RF_Send_Open(RemoteRequest& request, RemoteCode code) {
  Send(request, code,
       RemoteOpenData{request.page.groupValue, request.names, request.page.groupName}.Bytes());
  Trace_Remote({}, {{"~nombre remoto del archivo:", request.names}});
}

void RF_Send_Page_Request(RemoteRequest& request, uint32_t first, uint32_t count) {
  request.page.first = first;
  request.page.count = static_cast<uint16_t>(std::min(count, kLargestPage));
  Send(request, RemoteCode::Page, request.page.Bytes());
  Trace_Remote({}, {{"~op condi clave:", static_cast<uint32_t>(request.selection.start)},
                    {"~op2 condi clave:", static_cast<uint32_t>(request.selection.bound)},
                    {"~bandera de operación:", request.selection.options}});
  Trace_Remote_Page(request.page);
}

// An alias's group need not be active here, and then has no value yet.
RuntimeError Take_Group(RemoteRequest& request) {
  const FileGroup* group = Get_Group(request.alias.file, request.alias.view);
  request.page.groupName = group != nullptr ? group->def.name : "";
  request.page.groupValue = group != nullptr ? group->keyValue : "";
  // Only an inactive group by key value has its value built here; for the others the stored key
  // value stands.
  if (group == nullptr || group->active || group->Mode() != GroupDef::kByKeyValue)
    return RuntimeError::None;
  return Record_Hooks().buildGroupKey(*group, request.page.groupValue);
}

}  // namespace

RuntimeError RF_Open_Request(RecordFile& file, FileGroup* group) {
  if (RF_Find_Request({file.Number(), View_Of(group)})) return RuntimeError::None;
  const auto request = Add_Request(file, View_Of(group));
  // With shared code 0 the request exists but no open goes out. As long as its relay block stays
  // empty, RF_Page_Window and the close send nothing for it either.
  return request->sharedCode != 0 ? RF_Send_Open_For(*request) : RuntimeError::None;
}

void RF_Close_Requests(RecordFile& file, FileGroup* group) {
  bool endsCursors = false;
  for (const auto& request : Requests_Of(file, group)) {
    // The request leaves the list before its close is sent; the copied list still keeps it alive
    // for that.
    std::erase(state.requests, request);
    if (!request->relayBlock.empty()) RF_Send_Open(*request, RemoteCode::Close);
    endsCursors |= request->view == 1 && request->cursorDriven;
  }
  if (endsCursors) RemoteCursor::ReleaseGroups(file.Number());
}

void RF_Request_More(RecordFile& file, FileGroup* group) {
  for (const auto& request : Requests_Of(file, group)) RF_Page_Window(*request);
}

int32_t RF_Request_State(RecordFile& file, FileGroup* group) {
  const auto request = RF_Find_Request({file.Number(), View_Of(group)});
  if (!request) return 0;
  return request->cursorDriven ? -1 : static_cast<int32_t>(request->announcedCount);
}

void RF_Set_Visible_Rows(VisibleRows visibleRows) { state.visibleRows = std::move(visibleRows); }

bool RF_Set_Paging(bool on) { return std::exchange(state.paging, on); }

std::shared_ptr<RemoteRequest> RF_Find_Request(FileView local) {
  const auto found = std::ranges::find(state.requests, local, &RemoteRequest::Local);
  return found != state.requests.end() ? *found : nullptr;
}

// Several requests may have one alias; their counters tell them apart.
std::shared_ptr<RemoteRequest> RF_Find_Addressee(const RemoteFileMessage& reply) {
  const auto isNamed = [&](FileView named) {
    return named.file == reply.address.file &&
           (reply.address.view == 0 || named.view == reply.address.view);
  };
  std::shared_ptr<RemoteRequest> latest;
  for (const auto& request : state.requests) {
    if (!isNamed(request->alias) && !isNamed(request->Local())) continue;
    // An exact counter wins at once, otherwise the newest request is the answer and the caller
    // judges staleness. With counters 4 and 7, a reply with 4 gets the first, and one with 5 gets
    // the second.
    if (request->openCounter == reply.openCounter) return request;
    if (!latest || request->openCounter > latest->openCounter) latest = request;
  }
  return latest;
}

std::shared_ptr<RemoteRequest> RF_Bind_Cursor_Request(RecordFile& file, ViewNumber view) {
  std::shared_ptr<RemoteRequest> request = RF_Find_Request({file.Number(), view});
  if (!request) request = Add_Request(file, view);
  request->cursorDriven = true;
  return request;
}

// One counter serves all requests, so no two renewals give the same number. The first gives 1,
// which leaves 0 to requests that were never opened.
void RF_Renew_Open_Counter(RemoteRequest& request) { request.openCounter = ++state.openCounter; }

RuntimeError RF_Send_Open_For(RemoteRequest& request) {
  RF_Renew_Open_Counter(request);
  request.relayBlock = RF_Relay_Block();
  request.lastRequested = 0;
  if (const RuntimeError error = Take_Group(request); Failed(error)) return error;
  // Page requests repeat the group's name and value, so a group too long for them is refused
  // before the server hears of the open. The counter is already renewed by then, and earlier
  // replies stay stale.
  if (request.page.Bytes().size() > RemoteFileMessage::kLongestData)
    return RuntimeError::NoPacketToSend;
  RF_Send_Open(request, RemoteCode::Open);
  return RuntimeError::None;
}

uint32_t RF_Request_Page(RemoteRequest& request, int32_t count) {
  const uint32_t size = std::abs(count);
  if (count >= 0) {
    request.windowMark += request.lastRequested + size;
  } else {
    // With the mark at 30 and a size of 10, the mark goes to 20 and records 11 to 20 are asked
    // for. With the mark at 5, the maximum lifts it to 20 first, so the unsigned subtractions
    // cannot wrap and the page is 1 to 10.
    request.windowMark = std::max(request.windowMark, 2 * size) - size;
    request.lastRequested = request.windowMark - size;
  }
  RF_Send_Page_Request(request, request.lastRequested + 1, size);
  // The last requested ordinal is not moved on here; for a cursor's request the page reply does
  // so, by the records that really came.
  return request.lastRequested + 1;
}

void RF_Page_Window(RemoteRequest& request) {
  if (!state.paging || request.cursorDriven || request.relayBlock.empty() || !state.visibleRows)
    return;
  const std::shared_ptr<FileMem> table = Memory_Table_Of(request.file);
  const int rows = state.visibleRows(request.file.Number(), request.view).value_or(0);
  if (!table || rows <= 0) return;

  const FileGroup* group = Get_Group(request.file.Number(), request.view);
  const size_t key = group != nullptr && group->key != nullptr ? group->key->number : 1;
  const uint32_t ahead = kScreensAhead * rows;
  request.windowMark = table->RecordOrdinal(key);
  // With 20 rows, 40 records are kept ahead. If 80 were requested, a current record at 39 asks for
  // nothing, while one at 40 asks for 81 to 120.
  if (request.windowMark + ahead < request.lastRequested) return;
  RF_Send_Page_Request(request, request.lastRequested + 1, ahead);
  // Counted when asked, not when received, so that further moves before the reply do not ask for
  // the same records again.
  request.lastRequested += ahead;
}

// No close is sent, and the counter runs on, so later requests still get numbers above the old
// ones.
void RF_Free_Requests() { state.requests.clear(); }

}  // namespace kiv

// The requester's side of a remote file: one request for each open view or group, whose pages are
// asked for by the record block that shows it, or by a cursor. Interpreter thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/groups/file_group.h"
#include "db/record_file.h"
#include "net/remote/remote_message.h"

namespace kiv {

// A view or a group.
struct FileView {
  FileNumber file = 0;
  ViewNumber view = 0;

  bool operator==(const FileView&) const = default;
};

// Pin one across program code, which may close its file.
struct RemoteRequest {
  RecordFile& file;
  ViewNumber view;
  FileView alias;  // what the server is asked for; the same unless a cursor names another
  uint16_t sharedCode = 0;
  std::string relayBlock{};
  std::string names{};
  bool cursorDriven = false;
  bool loopback = false;
  // What its last message went out on, which alone may answer it: the server link, or the
  // program's own queue. None while it has sent nothing, or nothing could take what it sent.
  std::optional<NodeCode> link{};

  RemoteSelection selection{};
  RemotePageData page{};  // all but which page it is

  uint32_t openCounter = 0;  // replies with a lower one are stale
  uint32_t announcedCount = 0;
  uint32_t lastRequested = 0;
  uint32_t windowMark = 0;

  FileView Local() const { return {file.Number(), view}; }
};

// --- For the record files. A null group is view 1.

RuntimeError RF_Open_Request(RecordFile& file, FileGroup* group);
// Without a group, all of the file's.
void RF_Close_Requests(RecordFile& file, FileGroup* group);
// After a move in the file. Without a group, for every record block that shows the file.
void RF_Request_More(RecordFile& file, FileGroup* group);
// The number of records that the server has announced; -1 under a cursor, 0 without a request.
int32_t RF_Request_State(RecordFile& file, FileGroup* group);

// --- For the record blocks

// The whole rows of the block that shows the view or group; nothing when none does.
using VisibleRows = std::function<std::optional<int>(FileNumber, ViewNumber)>;
void RF_Set_Visible_Rows(VisibleRows visibleRows);
// Answers how it was.
bool RF_Set_Paging(bool on);

// --- For cursors and replies

std::shared_ptr<RemoteRequest> RF_Find_Request(FileView local);
std::shared_ptr<RemoteRequest> RF_Find_Addressee(const RemoteFileMessage& reply);

// Makes the request a cursor's, and creates it if need be without telling the server.
std::shared_ptr<RemoteRequest> RF_Bind_Cursor_Request(RecordFile& file, ViewNumber view);
// Whatever was asked before is stale from now on.
void RF_Renew_Open_Counter(RemoteRequest& request);
// Takes the present relay block and the value of the alias's group, and tells the server.
RuntimeError RF_Send_Open_For(RemoteRequest& request);
// So many records after those received, or before the window mark for a negative count. Answers
// the ordinal of the first.
uint32_t RF_Request_Page(RemoteRequest& request, int32_t count);
// Keeps two screens of records ahead of a record block's current one.
void RF_Page_Window(RemoteRequest& request);

void RF_Free_Requests();

}  // namespace kiv

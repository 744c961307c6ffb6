// What the record files need from the layers above them. Each owner fills in its own members during
// start-up. Where one is empty, nobody is there to be told, and what needs an answer fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/record_change.h"
#include "qz/base/runtime_error.h"
#include "qz/program/code_ref.h"

namespace kiv {

class RecordFile;
struct FileGroup;

struct RecordHooks {
  // --- The interpreter
  std::function<bool()> programIsEnding;
  std::function<void(const CodeRef& code)> runTrigger;
  // The group's expression as key operands, and as a condition on the view's current record.
  std::function<RuntimeError(const FileGroup& group, std::string& value)> buildGroupKey;
  std::function<bool(const FileGroup& group)> groupSelectsRecord;

  // --- Windows and controls
  // Control_First_Selected: the file and view of a bound control's selection.
  std::function<RuntimeError(uint16_t control, FileNumber& file, ViewNumber& view)> selectionSource;
  // Control_Query_Selected: the first selected record, or the one after `record`.
  std::function<RuntimeError(uint16_t control, bool first, uint32_t& record)> selectedRecord;
  // While a call waits for another process: the windows paint and answer the window system, but
  // no message, timer or input is served, since a procedure is in the middle of its statement.
  std::function<void()> serveWindowsWhileWaiting;

  // --- The network
  std::function<void()> pumpNetwork;
  // Mens_Broadcast_Record_Event, after an add, a delete or a rewrite.
  std::function<void(RecordChangeOp event, FileNumber file, uint32_t record)> broadcastRecordEvent;
  // RF_Notify_Record_Change, after a rewrite (message 25) or a delete (26).
  std::function<void(RecordChangeOp event, FileNumber file, uint32_t record)> notifyRemoteReaders;
  // RF_Open_Request, RF_Close_Requests, RF_Request_State and RF_Request_More; the group may be
  // null.
  std::function<RuntimeError(RecordFile& file, FileGroup* group)> openRemoteRequest;
  std::function<void(RecordFile& file, FileGroup* group)> closeRemoteRequests;
  std::function<int32_t(RecordFile& file, FileGroup* group)> remoteRequestState;
  std::function<void(RecordFile& file, FileGroup* group)> requestMore;
};

RecordHooks& Record_Hooks();

bool Records_Are_Closing_Down();

}  // namespace kiv

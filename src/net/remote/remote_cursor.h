// A program's reading of a remote file, as "REQUERIR" sets it up: it asks for one page at a time
// and runs the program's procedures as the replies come. Interpreter thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "net/messages/message_hooks.h"
#include "net/remote/remote_request.h"

namespace kiv {

// The procedures can do anything, such as querying the same view again, which replaces its cursor.
// So it is always used through a shared pointer.
class RemoteCursor {
 public:
  RemoteCursor(FileView local, const RemoteQuery& query);

  // Opens the file if need be, asks for the first page, and makes the cursor the current one.
  static RuntimeError Open(const RemoteQuery& query);
  static void SetProcedure(RemoteEvent event, CodeEntry procedure);  // of the current cursor
  // Asks for the next page; 3031 without a cursor.
  static RuntimeError Restart(FileView view);

  // By its own view or its alias.
  static std::shared_ptr<RemoteCursor> Find(FileView view);
  // Ends the activations that the file's cursors hold.
  static void ReleaseGroups(FileNumber file);
  // Gives up on the requests that have had no reply for more than ten seconds.
  static void Expire(uint32_t now);
  static void FreeAll();

  void Event(RemoteEvent event);
  // A reply that is not the last of its file.
  void PageArrived(const RemoteRecordBlock& block);

 private:
  RuntimeError OpenLocalView(RecordFile& file);
  void Start(RemoteRequest& request);
  void NextPage();
  void Reset();

  const FileView local_;
  const FileView alias_;
  const int32_t wanted_;  // negative: the page before the last that was read
  const int32_t pageSize_;
  std::array<CodeEntry, static_cast<size_t>(RemoteEvent::Failed) + 1> procedures_;

  std::weak_ptr<RemoteRequest> request_;
  bool holdsGroup_ = false;
  bool hasNames_ = false;
  uint32_t lastAsked_ = 0;
  std::optional<uint32_t> lastWanted_;  // known with the first page
  std::optional<uint32_t> waitingSince_;
};

}  // namespace kiv

/*
 * Runs a program's queries on remote files, whose records arrive in local memory files. Open
 * readies the file, sends the open and asks for the first page; PageArrived and Expire then turn
 * replies and silence into events, and Event decides whether NextPage asks for more. The list in
 * `state` owns the cursors, while a cursor holds its request weakly and asks for nothing once that
 * is gone.
 */
#include "net/remote/remote_cursor.h"

#include <algorithm>
#include <vector>

#include "db/file_layer.h"
#include "db/memory/memory_storage.h"
#include "net/messages/element_list.h"
#include "net/remote/remote_routes.h"
#include "qz/base/clock.h"
#include "qz/interpreter/run.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr int32_t kMostRecords = 65535;
constexpr uint32_t kDefaultPageSize = 32;
constexpr uint32_t kPatienceSeconds = 10;
constexpr size_t kLongestNameList = 1023;

struct {
  std::vector<std::shared_ptr<RemoteCursor>> cursors;
  // Weak, so that SetProcedure does nothing once the cursor has been replaced or freed.
  std::weak_ptr<RemoteCursor> current;
} state;

// Requests know a file by the number that it was declared under.
FileView Declared(FileView named) {
  const RecordFile* file = Get_File(named.file);
  return {file != nullptr ? file->Number() : named.file, named.view};
}

FileView View_Named(OperandRef reference) { return Declared({reference.file, reference.space}); }

// One text with semicolons, or an array of names. No name is cut in two.
std::string Name_List(const Value& names) {
  const ElementList elements(names);
  std::string list;
  for (size_t i = 0; i < elements.Count(); ++i)
    list.append(i > 0 ? ";" : "").append(Until_Nul(elements[i]));
  // The cut falls at the last semicolon that leaves the list within the limit: with semicolons at
  // 1000 and 1030, 1000 characters remain. Without a semicolon rfind gives npos, and min turns
  // that into 1023.
  if (list.size() > kLongestNameList)
    list.resize(std::min(list.rfind(';', kLongestNameList - 1), kLongestNameList));
  return list;
}

// Both parts are set afresh, so nothing of an earlier query on the same request remains. Only a
// lower key sets kByKey, which is what makes the server walk along the key.
void RF_Set_Selection(RemoteRequest& request, const RemoteQuery& query) {
  RemoteSelection& selection = request.selection = {};
  request.page = {.filter = query.filter};
  if (query.firstOption) selection.options |= RemoteSelection::kEmptyFirst;
  if (query.secondOption) selection.options |= RemoteSelection::kSendAgain;
  if (const auto& start = query.lowerKey) {
    selection.options |= RemoteSelection::kByKey;
    selection.keyFile = query.key.file;
    selection.key = query.key.space;
    selection.keyLength = start->length;
    selection.start = Comparison{start->mode};
    request.page.startValue = start->value.substr(0, start->length);
  }
  if (const auto& bound = query.upperKey) {
    selection.options |= RemoteSelection::kSecondBound;
    selection.bound = Comparison{bound->mode};
    request.page.boundValue = bound->value.substr(0, bound->length);
  }
}

}  // namespace

RemoteCursor::RemoteCursor(FileView local, const RemoteQuery& query)
    : local_(local),
      alias_(query.alias ? View_Named(*query.alias) : local),
      wanted_(query.recordsWanted ? *query.recordsWanted : kMostRecords),
      pageSize_(std::clamp<uint32_t>(query.pageSize.value_or(kDefaultPageSize), 1, kMostRecords)) {}

RuntimeError RemoteCursor::Open(const RemoteQuery& query) {
  RF_Set_Relay_Block(query.relayBlock);
  const FileView local = View_Named(query.view);
  // Find also answers for an alias, hence the second test: only a cursor on this very view is
  // replaced. Its group is closed before the new cursor opens the view again.
  if (const auto former = Find(local); former && former->local_ == local) {
    std::erase(state.cursors, former);
    former->Reset();
  }
  const auto cursor = state.cursors.emplace_back(std::make_shared<RemoteCursor>(local, query));
  // Made current before anything can fail, so procedures set after a failed open go to this cursor
  // and not to an earlier one.
  state.current = cursor;

  RecordFile* file = Get_File(query.view.file);
  const RecordFile* aliasFile = Get_File(query.alias.value_or(query.view).file);
  if (file == nullptr || aliasFile == nullptr) return UnknownFile;
  if (!file->IsMemory()) return WrongFileKind;
  if (!query.loopback && !file->HasAttribute(StorageDef::kRemote | StorageDef::kRemoteToOpen))
    return SharedFileUnavailable;
  file->SetAttribute(StorageDef::kRemote, true);

  // Before the file opens, which would otherwise send an open of its own.
  const std::shared_ptr<RemoteRequest> request = RF_Bind_Cursor_Request(*file, local.view);
  if (const RuntimeError error = cursor->OpenLocalView(*file); Failed(error)) return error;
  // A code of 0 counts as not given, and the alias file's own code is used.
  const int16_t givenCode = query.sharedCode.value_or(0);
  request->sharedCode = givenCode != 0 ? givenCode : aliasFile->Def().fileCode;
  request->alias = cursor->alias_;
  request->loopback = query.loopback;
  request->names = query.names ? Name_List(*query.names) : "";
  RF_Set_Selection(*request, query);
  // Before the query goes, so that a file whose image cannot be saved keeps its records and the
  // query fails.
  std::shared_ptr<FileMem> saved;
  if (auto* storage = dynamic_cast<MemoryStorage*>(file->GetStorage());
      storage != nullptr && storage->Table() && storage->Table()->RecordCount() > 0 &&
      request->selection.Has(RemoteSelection::kEmptyFirst)) {
    if (const RuntimeError error = storage->SaveBeforeEmptying(); Failed(error)) return error;
    saved = storage->Table();
  }
  if (const RuntimeError error = RF_Send_Open_For(*request); Failed(error)) {
    // Not emptied after all: what the program changes in the records from now on is saved at the
    // close, as the save of an open is made once.
    if (saved) saved->ArmSave();
    return error;
  }

  // Set only now that the open has gone out; Start needs it, since NextPage returns at once
  // without a request.
  cursor->request_ = request;
  cursor->Start(*request);
  return None;
}

RuntimeError RemoteCursor::OpenLocalView(RecordFile& file) {
  if (const RuntimeError error = file.IsOpen() ? None : Open_File(local_.file); Failed(error))
    return error;
  if (local_.view < kGroupBase) return None;
  const RuntimeError error = Open_View_Or_Group(local_.file, local_.view).error;
  // Remembered only when the open succeeded, so that Reset closes no activation that this cursor
  // does not hold.
  holdsGroup_ = !Failed(error);
  return error;
}

void RemoteCursor::Start(RemoteRequest& request) {
  hasNames_ = !request.names.empty();
  if (wanted_ >= 0) request.windowMark = 0;  // a backward page starts from the old one
  const std::shared_ptr<FileMem> table = Memory_Table_Of(request.file);
  // Its image was saved before the query went (Open), so nothing is left to fail here.
  if (table && request.selection.Has(RemoteSelection::kEmptyFirst))
    static_cast<void>(table->DeleteAll());
  NextPage();
}

// The count goes by what has arrived, as a reply may end before its page does.
void RemoteCursor::NextPage() {
  const std::shared_ptr<RemoteRequest> request = request_.lock();
  if (!request) return;
  // With 100 records wanted in pages of 32, the counts are 32, 32, 32 and 4. If the first page
  // starts at 1, lastWanted_ becomes 100; with lastRequested at 96 only 4 remain, and at 100
  // nothing more is asked.
  int32_t count = std::min(std::abs(wanted_), pageSize_);
  if (lastWanted_) {
    if (request->lastRequested >= *lastWanted_) return;
    count = std::min<uint32_t>(count, *lastWanted_ - request->lastRequested);
  }
  // Only the first page can go backward. Its end then becomes the limit of the whole query.
  const bool goesBack = wanted_ < 0 && !lastWanted_;
  const uint32_t first = RF_Request_Page(*request, goesBack ? -count : count);
  lastAsked_ = first + count - 1;
  if (!lastWanted_) lastWanted_ = goesBack ? lastAsked_ : first + wanted_ - 1;
  waitingSince_ = Clock_Time_Seconds();
}

void RemoteCursor::Reset() {
  request_.reset();
  procedures_ = {};
  waitingSince_.reset();
  // The flag is cleared before the close, so the group is closed once even if Reset is called
  // again.
  if (std::exchange(holdsGroup_, false)) Close_View_Or_Group(local_.file, local_.view);
}

void RemoteCursor::PageArrived(const RemoteRecordBlock& block) {
  // A page of 1 to 32 may come as 1 to 29 and 30 to 32. The first reply only restarts the wait,
  // and the second gives the event. An empty block that starts at 33 gives 32. A name that ends
  // counts as a page, as its records may be fewer than were asked for.
  const uint32_t last = block.first + block.records.size() - 1;
  const bool endsAName = hasNames_ && block.Has(RemoteRecordBlock::kEndOfRequest);
  if (last == lastWanted_) return Event(RemoteEvent::End);
  if (last >= lastAsked_ || endsAName) return Event(RemoteEvent::Page);
  waitingSince_ = Clock_Time_Seconds();  // for the rest of the page
}

void RemoteCursor::Event(RemoteEvent event) {
  using enum RemoteEvent;
  // Cleared before the procedure runs, since that may ask for a page and start a new wait.
  if (event == End || event == Page || event == Failed) waitingSince_.reset();
  // A copy, because the procedure may query the view again, which resets this cursor and empties
  // its procedures while one is running.
  const CodeEntry procedure = procedures_[static_cast<size_t>(event)];
  // With a procedure, only Retry goes on; without one, pages follow each other by themselves.
  // After a failure, Retry leads to the End event and not to a new request.
  const bool goesOn = procedure ? Run_Event_Code(procedure) == ControlCode::Retry : event == Page;
  if (goesOn && event == Page) NextPage();
  if (goesOn && event == Failed) Event(End);
}

void RemoteCursor::SetProcedure(RemoteEvent event, CodeEntry procedure) {
  if (const auto cursor = state.current.lock())
    cursor->procedures_.at(static_cast<size_t>(event)) = std::move(procedure);
}

RuntimeError RemoteCursor::Restart(FileView view) {
  const std::shared_ptr<RemoteCursor> cursor = Find(Declared(view));
  if (!cursor) return NoRemoteQuery;
  cursor->NextPage();
  return None;
}

// A cursor's own view goes before another cursor's alias for the same view.
std::shared_ptr<RemoteCursor> RemoteCursor::Find(FileView view) {
  auto found = std::ranges::find(state.cursors, view, &RemoteCursor::local_);
  if (found == state.cursors.end())
    found = std::ranges::find(state.cursors, view, &RemoteCursor::alias_);
  return found != state.cursors.end() ? *found : nullptr;
}

void RemoteCursor::ReleaseGroups(FileNumber file) {
  for (const auto& cursor : std::vector(state.cursors)) {
    if (cursor->local_.file == file && cursor->local_.view >= kGroupBase) cursor->Reset();
  }
}

void RemoteCursor::Expire(uint32_t now) {
  // Walks a copy, because the procedures that Event runs may open queries and change the list; the
  // copy also keeps each cursor alive meanwhile. A wait begun at 100 fails at 111, and only once,
  // as Event clears it.
  for (const auto& cursor : std::vector(state.cursors)) {
    if (cursor->waitingSince_ && *cursor->waitingSince_ + kPatienceSeconds < now)
      cursor->Event(RemoteEvent::Failed);
  }
}

void RemoteCursor::FreeAll() { state.cursors.clear(); }

}  // namespace kiv

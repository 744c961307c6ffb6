// The file operations on an SQL table. No cursor is kept: a view's buffer says which row it is on.
#include <fmt/format.h>

#include <charconv>
#include <set>

#include "db/record_hooks.h"
#include "db/sql/sql_columns.h"
#include "db/sql/sql_files.h"
#include "db/sql/sql_table.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

using enum RuntimeError;

constexpr std::string_view kWholeRow = "*";
// ReadByKey and ReadKeySet answer None for this mode once access is granted, without a statement
// and without touching the view.
constexpr ReadMode kNoReadMode{14};

// The row's first column must be the row number. A missing row, NULL and text without leading
// digits all give 0, which the callers take as no row.
uint32_t Number_Of(const std::optional<SqlRow>& row) {
  const std::string text = row ? row->at(0).value_or("") : "";
  uint32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// This and Is_Search compare ranges, so they depend on the order in which ReadMode declares its
// values.
bool Is_Step(ReadMode mode) { return mode >= ReadMode::First && mode <= ReadMode::Next; }
bool Is_Search(ReadMode mode) { return mode >= ReadMode::KeyEqual && mode <= ReadMode::KeyNearest; }
bool Stays(ReadMode mode) { return mode == ReadMode::Current || mode == ReadMode::UnderCursor; }

// A row that could not be read must not pass for a missing one: a walk would end there as if the
// table did.
class FailureWatch {
 public:
  // Compares the failure counter with its value when the watch was made. A watch must therefore
  // exist before the first statement that it has to cover.
  RuntimeError Or(RuntimeError notFound) const {
    return Sql_Instance().Failures() != before_ ? ReadWriteFailed : notFound;
  }

 private:
  uint64_t before_ = Sql_Instance().Failures();
};

class SqlStorage final : public Storage {
 public:
  using Storage::Storage;

  // The buffer is the position, so two views can stand on different rows only with a buffer each.
  bool ViewsShareBuffer() const override { return false; }

  RuntimeError Open(const OpenOptions&) override;
  RuntimeError Close() override;
  RuntimeError Create(OpenFlags) override { return Table().Create() ? None : StorageUnavailable; }
  RuntimeError Erase() override { return Table().Drop() ? None : GeneralFailure; }
  RuntimeError Rename(std::string_view newName) override {
    return Table().Rename(newName) ? None : GeneralFailure;
  }
  RuntimeError Reinit() override;
  RuntimeError Exists() override { return Table().Exists() == true ? None : FileNotFound; }

  RuntimeError Append(RecordView& view) override;
  // The flags change nothing here: a write inserts a new row, just as Append does.
  RuntimeError Write(RecordView& view, WriteFlags) override { return Append(view); }
  RuntimeError Rewrite(RecordView& view, WriteFlags) override;
  RuntimeError Delete(RecordView& view, WriteFlags) override;

  RuntimeError Reread(RecordView& view) override;
  RuntimeError Read(RecordView& view, ReadMode mode, int32_t, LockMode lock) override;
  RuntimeError ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode, LockMode lock,
                         std::string_view value) override;
  RuntimeError ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                          LockMode lock) override;
  RuntimeError ReadAtPosition(RecordView& view, uint32_t number) override;

  RuntimeError GetPosition(RecordView& view, uint32_t& number) override;
  bool IsViewEmpty(RecordView&) override { return Table().IsEmpty(); }
  bool InKeySet(RecordView& view, const KeySet& set) override;

  void GroupActivated(FileGroup& group) override { groups_.insert(&group); }
  void GroupDeactivated(FileGroup& group) override { groups_.erase(&group); }

 private:
  // Made anew for each operation, because an SqlTable takes the file's name once, when it is
  // constructed.
  SqlTable Table() const { return SqlTable(File()); }
  const KeyDef* KeyOrDefault(const RecordView& view, const KeyDef* key = nullptr) const;
  uint32_t RowToChange(const RecordView& view) const;
  uint32_t CurrentUniqueNumber(const RecordView& view) const;
  std::optional<SqlRow> Step(const RecordView& view, const SqlKey& key, ReadMode mode,
                             std::string_view prefix) const;
  std::optional<SqlRow> Search(const SqlKey& key, ReadMode mode, std::string_view value) const;
  bool Deliver(RecordView& view, const std::optional<SqlRow>& row, LockMode lock = LockMode::Read);
  void Notify(const RecordView& view, RecordChangeOp operation) const;
  void TellOtherNodes(RecordChangeOp operation, uint32_t number) const;

  // Deliver sets it for a lock mode other than Read, and it then goes before the number in the
  // buffer. 0 means that the buffer decides. There is one for the whole storage, not one for each
  // view.
  uint32_t positionedRow_ = 0;         // reached by a read that left the buffer alone
  std::set<const FileGroup*> groups_;  // while there is one, changes are not announced
};

RuntimeError SqlStorage::Open(const OpenOptions&) {
  // View 1 is required because its buffer receives the first row below.
  if (File().View(1) == nullptr) return FileWithoutView;
  const SqlTable table = Table();
  // Another program may create it in between.
  if (table.Exists() != true && !table.Create() && table.Exists() != true) return OpenFailed;
  // Loads the row with the lowest number. The result is ignored, since an empty table opens too
  // and leaves the buffer as it was.
  Deliver(*File().View(1), table.SelectFirst(kWholeRow, "TRUE", kRowNumberColumn));
  return None;
}

RuntimeError SqlStorage::Close() {
  positionedRow_ = 0;
  groups_.clear();
  return None;
}

RuntimeError SqlStorage::Reinit() {
  const SqlTable table = Table();
  positionedRow_ = 0;
  // Only a table known to be absent skips the drop. When the server could not say, the drop is
  // tried, and its failure ends the call before anything is created.
  return (table.Exists() == false || table.Drop()) && table.Create() ? None : GeneralFailure;
}

void SqlStorage::Notify(const RecordView& view, RecordChangeOp operation) const {
  if (groups_.empty()) Notify_Record_Change({File().Number(), view.Number(), operation});
}

void SqlStorage::TellOtherNodes(RecordChangeOp operation, uint32_t number) const {
  // An active group silences both hooks, as it silences Notify. Either hook may be unset, hence
  // the tests.
  if (!groups_.empty()) return;
  const RecordHooks& hooks = Record_Hooks();
  if (File().SendsRecordEvents() && hooks.broadcastRecordEvent)
    hooks.broadcastRecordEvent(operation, File().Number(), number);
  // Remote readers hear of rewrites and deletions but not of additions. The broadcast above makes
  // no such difference.
  if (operation != RecordChangeOp::Added && hooks.notifyRemoteReaders)
    hooks.notifyRemoteReaders(operation, File().Number(), number);
}

// A failed insert leaves the view as it was and sends nothing. After a good one, Deliver gets a
// row of one column, the new number, which also clears positionedRow_.
RuntimeError SqlStorage::Append(RecordView& view) {
  const std::optional<uint32_t> number = Table().InsertRow(view.def, view.Bytes());
  if (!number) return WriteRecordFailed;
  // Or a rewrite that follows would land on the row that was read before.
  Deliver(view, SqlRow{std::to_string(*number)});
  TellOtherNodes(RecordChangeOp::Added, *number);
  // The notice comes last because it can run program code that closes the file. Nothing of the
  // view or the table is used after it.
  Notify(view, RecordChangeOp::Added);
  return None;
}

// After a locking read has reached row 7 while the buffer still holds number 3, the change goes to
// row 7. Without such a read it goes to row 3.
uint32_t SqlStorage::RowToChange(const RecordView& view) const {
  return positionedRow_ != 0 ? positionedRow_ : Row_Number_In(view.def, view.Bytes());
}

RuntimeError SqlStorage::Rewrite(RecordView& view, WriteFlags) {
  // When the buffer holds no number, the row last delivered to this view is rewritten: with a
  // blank number field and currentRecord 12, row 12. Delete has no such fallback.
  const uint32_t number = RowToChange(view) != 0 ? RowToChange(view) : view.currentRecord;
  // Anything but true is a failure: the statement failed, a field would not convert, or no row has
  // the number.
  if (Table().UpdateRow(view.def, view.Bytes(), Row_Number_Is(number)) != true)
    return WriteRecordFailed;
  Deliver(view, SqlRow{std::to_string(number)});
  TellOtherNodes(RecordChangeOp::Rewritten, number);
  Notify(view, RecordChangeOp::Rewritten);
  return None;
}

RuntimeError SqlStorage::Delete(RecordView& view, WriteFlags) {
  // Taken before the notice, which can run program code that changes the buffer.
  const uint32_t number = RowToChange(view);
  // Sent while the row is still in the table, so that a listener can still read it. If the
  // deletion then fails, the Added notice below takes it back.
  Notify(view, RecordChangeOp::Deleting);
  if (number == 0 || Table().DeleteRow(Row_Number_Is(number)) != true) {
    Notify(view, RecordChangeOp::Added);
    return DeleteRecordFailed;
  }
  // Otherwise the next change would aim at the deleted row. The view's buffer and currentRecord
  // keep their values.
  positionedRow_ = 0;
  TellOtherNodes(RecordChangeOp::Deleting, number);
  return None;
}

const KeyDef* SqlStorage::KeyOrDefault(const RecordView& view, const KeyDef* key) const {
  // Keys count from 1, so a default key of 0 means key 1. The answer can be null, which InKeySet
  // tests for.
  return key != nullptr ? key : File().Def().Key(std::max<size_t>(view.def.defaultKey, 1));
}

// The row with the buffer's key values: among several, the one whose number the buffer holds, else
// the newest. When no row has them, the one with that number. 0 for none.
uint32_t SqlStorage::CurrentUniqueNumber(const RecordView& view) const {
  // Answered without asking the server, so it does not show that the row still exists.
  if (positionedRow_ != 0) return positionedRow_;
  std::vector<std::string> keyValues;
  // The columns of all the file's keys are compared, not just those of the key being walked. An
  // empty field adds no condition, so rows that differ only there both match.
  for (const KeyDef& key : File().Def().keys) {
    const SqlKey sqlKey(File().Def(), &key);
    for (const KeyColumn& column : sqlKey.Columns()) {
      const std::string_view bytes = Field_Bytes(column.field, view.Bytes());
      if (!Column_Text(column.field, bytes).empty())
        keyValues.push_back(Equal_Condition(column.name, column.field, bytes));
    }
  }
  const auto find = [table = Table()](const std::string& condition) {
    // MAX answers one row even when nothing matches, with NULL in it, which Number_Of turns into
    // 0. A failed statement gives 0 too.
    return Number_Of(
        table.SelectFirst(fmt::format("MAX({})", kRowNumberColumn), condition, {}, kSqlMaxFailed));
  };
  const std::string numbered = Row_Number_Is(Row_Number_In(view.def, view.Bytes()));
  if (!keyValues.empty()) {
    const std::string keyed = fmt::to_string(fmt::join(keyValues, " AND "));
    // Say rows 5 and 9 both have the buffer's key values. With number 5 in the buffer this finds
    // 5; with number 0 the next search finds 9. If the key values were changed to some that no row
    // has, the last search still finds row 5.
    if (const uint32_t number = find(numbered + " AND " + keyed)) return number;
    if (const uint32_t number = find(keyed)) return number;
  }
  return find(numbered);
}

std::optional<SqlRow> SqlStorage::Step(const RecordView& view, const SqlKey& key, ReadMode mode,
                                       std::string_view prefix) const {
  const SqlTable table = Table();
  // Modes other than the four steps also come here, from ReadByKey and ReadKeySet. They walk
  // forwards without an origin and so find the first row that the prefix admits.
  const WalkDirection direction = mode == ReadMode::Last || mode == ReadMode::Previous
                                      ? WalkDirection::Backwards
                                      : WalkDirection::Forwards;
  // Read passes an empty prefix. The text must be a full condition even then, as it is joined with
  // AND and put after WHERE.
  std::string condition = key.BeginsWith(prefix);
  if (mode == ReadMode::Previous || mode == ReadMode::Next) {
    const uint32_t number = CurrentUniqueNumber(view);
    std::string columns;
    // Beyond gets the origin's values in this order: the key's columns, then the row number last.
    for (const KeyColumn& column : key.Columns()) columns += column.name + ", ";
    // The key values to go on from are the table's, not the buffer's. If the current row is gone
    // or outside the prefix, there is no origin and the walk ends.
    const std::optional<SqlRow> origin = table.SelectFirst(
        columns.append(kRowNumberColumn), condition + " AND " + Row_Number_Is(number));
    if (!origin) return std::nullopt;
    condition += " AND " + key.Beyond(table.QuotedName(), number, *origin, direction);
  }
  return table.SelectFirstByKey(key, condition, direction);
}

std::optional<SqlRow> SqlStorage::Search(const SqlKey& key, ReadMode mode,
                                         std::string_view value) const {
  const SqlTable table = Table();
  const WalkDirection direction =
      mode == ReadMode::KeyAtMost ? WalkDirection::Backwards : WalkDirection::Forwards;
  // The other search modes take the first row at the value or beyond it in the walking direction.
  // With keys 40 and 60 and the value 50, KeyAtMost walks backwards and gets 40.
  const std::string condition =
      mode == ReadMode::KeyEqual     ? key.LeastMatch(table.QuotedName(), value)
      : mode == ReadMode::KeyNearest ? key.GreatestMatch(table.QuotedName(), value)
                                     : key.AtOrBeyond(value, direction);
  return table.SelectFirstByKey(key, condition, direction);
}

// Without a row nothing changes.
bool SqlStorage::Deliver(RecordView& view, const std::optional<SqlRow>& row, LockMode lock) {
  if (!row) return false;
  // A plain read loads the buffer, which then tells the position. Any other lock mode leaves the
  // buffer alone, so the number has to be remembered here: reading row 7 that way sets 7.
  positionedRow_ = lock == LockMode::Read ? 0 : Number_Of(row);
  view.currentRecord = Number_Of(row);
  if (lock == LockMode::Read) Load_Row(view.def, *row, view.record);
  return true;
}

RuntimeError SqlStorage::Reread(RecordView& view) {
  const uint32_t number = CurrentUniqueNumber(view);
  // Without a current row, the row with the lowest number is read instead. An empty table
  // therefore ends in ReadWriteFailed.
  const std::string condition = number != 0 ? Row_Number_Is(number) : "TRUE";
  return Deliver(view, Table().SelectFirst(kWholeRow, condition, kRowNumberColumn))
             ? None
             : ReadWriteFailed;
}

RuntimeError SqlStorage::Read(RecordView& view, ReadMode mode, int32_t, LockMode lock) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  const FailureWatch watch;
  // Staying does not load the buffer again. With a lock mode other than Read it succeeds without
  // asking the server.
  if (Stays(mode))
    return lock != LockMode::Read || CurrentUniqueNumber(view) != 0 ? None : watch.Or(EndOfFile);
  // Search modes have no value here, so they succeed and change nothing.
  if (!Is_Step(mode)) return None;
  const SqlKey key(File().Def(), KeyOrDefault(view));
  return Deliver(view, Step(view, key, mode, {}), lock) ? None : watch.Or(EndOfFile);
}

RuntimeError SqlStorage::ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode,
                                   LockMode lock, std::string_view value) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  if (mode == kNoReadMode) return None;
  const SqlKey sqlKey(File().Def(), &key);
  std::optional<SqlRow> row;
  const FailureWatch watch;
  if (Is_Search(mode)) row = Search(sqlKey, mode, value);
  // A mode that is no search, step or stay leaves the row empty and ends in OutsideKeySet.
  if (Is_Step(mode) || Stays(mode)) row = Step(view, sqlKey, mode, value);
  return Deliver(view, row, lock) ? None : watch.Or(OutsideKeySet);
}

RuntimeError SqlStorage::ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                                    LockMode lock) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  if (mode == kNoReadMode) return None;
  // Unlike ReadByKey, an unknown mode is answered here before any statement is sent.
  if (!Stays(mode) && !Is_Step(mode) && !Is_Search(mode)) return EndOfFile;
  const SqlKey key(File().Def(), KeyOrDefault(view, set.key));
  // Made before the current row is looked up, so a failure there is not reported as OutsideKeySet
  // either.
  const FailureWatch watch;
  // A search has no value but the set's own, so it finds the set's first row.
  const std::optional<SqlRow> row =
      Stays(mode) ? Table().SelectFirst(kWholeRow, key.BeginsWith(set.prefix) + " AND " +
                                                       Row_Number_Is(CurrentUniqueNumber(view)))
                  : Step(view, key, mode, set.prefix);
  return Deliver(view, row, lock) ? None : watch.Or(OutsideKeySet);
}

RuntimeError SqlStorage::ReadAtPosition(RecordView& view, uint32_t number) {
  const FailureWatch watch;
  // The default lock mode loads the buffer and forgets a row reached by a locking read.
  return Deliver(view, Table().SelectFirst(kWholeRow, Row_Number_Is(number)))
             ? None
             : watch.Or(RecordNotFound);
}

RuntimeError SqlStorage::GetPosition(RecordView& view, uint32_t& number) {
  number = CurrentUniqueNumber(view);
  if (number != 0) return None;
  // IsEmpty is also false when the server could not answer, so NoCurrentRecord is given only for a
  // table known to be empty.
  return Table().IsEmpty() ? NoCurrentRecord : DeleteRecordFailed;
}

// Answered from the buffer alone, without a statement, so values not yet written count.
bool SqlStorage::InKeySet(RecordView& view, const KeySet& set) {
  const KeyDef* key = KeyOrDefault(view, set.key);
  if (key == nullptr) return false;
  const std::string value = Key_Value_Of(*key, view.Bytes());
  // A key value of nothing but NUL characters is in no set, not even one with an empty prefix,
  // which any value begins with.
  return !Skip_Char(value, '\0').empty() && value.starts_with(set.prefix);
}

}  // namespace

std::unique_ptr<Storage> Make_Sql_Storage(RecordFile& file) {
  return std::make_unique<SqlStorage>(file);
}

// Must run before a file of either kind is made, since Make_Storage answers null for a kind that
// is not registered.
void Install_Sql_Files() {
  Register_Storage_Kind(StorageKind::Sql, Make_Sql_Storage);
  Register_Storage_Kind(StorageKind::MemoryOverSql, Make_Mirrored_Storage);
}

}  // namespace kiv

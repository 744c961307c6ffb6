// A memory file that is filled from its table at the open, and repeats each change in it.
#include <algorithm>

#include "db/memory/memory_storage.h"
#include "db/sql/sql_columns.h"
#include "db/sql/sql_files.h"
#include "db/sql/sql_table.h"

namespace kiv {
namespace {

using enum RuntimeError;

// By the first key where that names one row; otherwise by every field that compares exactly.
std::string Row_Condition(const StorageDef& file, std::string_view record) {
  const std::vector<const ItemDesc*> fields = Column_Fields(file.views.front());
  // The server numbers a row without telling the record.
  const auto isKnown = [&](const ItemDesc& field) {
    // Only the first field, the row's number, can be unknown. It counts as unknown while its text
    // is empty, and is then left out of the condition.
    return &field != fields.front() || !Column_Text(field, Field_Bytes(field, record)).empty();
  };
  const SqlKey key(file, file.keys.empty() ? nullptr : &file.keys.front());
  // The test for no columns comes first because all_of is true for an empty list and because a
  // file without keys has no front() to ask. A unique key whose number field is still unknown does
  // not suffice either.
  const bool keySuffices = !key.Columns().empty() && !file.keys.front().AllowsDuplicates() &&
                           std::ranges::all_of(key.Columns(), [&](const KeyColumn& column) {
                             return isKnown(column.field);
                           });

  std::string condition;
  for (const ItemDesc* field : fields) {
    const bool inKey = std::ranges::any_of(
        key.Columns(), [&](const KeyColumn& column) { return &column.field == field; });
    // With a sufficient key only its columns are compared. Otherwise every known field is, except
    // floating ones outside the key, whose text need not equal the stored value exactly.
    if (!isKnown(*field) || (!inKey && (keySuffices || Is_Floating_Type(field->type)))) continue;
    if (!condition.empty()) condition += " AND ";
    condition += Equal_Condition(Quote_Name(field->name), *field, Field_Bytes(*field, record));
  }
  // An empty condition must not reach an UPDATE or DELETE as one that holds for every row, so it
  // becomes one that matches none.
  return condition.empty() ? "FALSE" : condition;
}

class MirroredStorage final : public MemoryStorage {
 public:
  using MemoryStorage::MemoryStorage;

  RuntimeError Open(const OpenOptions& options) override {
    // The flag stays false until the load is over, so IsMirrored answers no while ReadIntoMemory
    // appends rows that the table already has.
    mirrored_ = false;
    if (const RuntimeError error = MemoryStorage::Open(options); Failed(error)) return error;
    // Without a settings file this stays a plain memory file: the open succeeds and mirrored_
    // remains false.
    if (!Sql_Instance().IsConfigured()) return None;
    const RuntimeError error = ReadIntoMemory();
    if (Failed(error)) UndoOpen();
    mirrored_ = true;
    return error;
  }

  RuntimeError Erase() override { return kUnsupported; }
  RuntimeError Reinit() override { return kUnsupported; }
  RuntimeError Rebuild() override { return kUnsupported; }

 private:
  bool IsMirrored() const override { return mirrored_; }

  RuntimeError Mirror(const StoredChange& change) override {
    const SqlTable table(File());
    const ViewDef& view = File().Def().views.front();
    // No record before means an insert, none after a delete, and both an update. The row to change
    // is found by the old record, since the new one may have other key values.
    if (!change.before) return table.InsertRow(view, *change.after) ? None : WriteRecordFailed;
    const std::string row = Row_Condition(File().Def(), *change.before);
    if (!change.after) return table.DeleteRow(row).has_value() ? None : DeleteRecordFailed;
    return table.UpdateRow(view, *change.after, row).has_value() ? None : WriteRecordFailed;
  }

  RuntimeError ReadIntoMemory() {
    const SqlTable table(File());
    // Exists() can also give no answer, so comparing with true turns both a missing table and an
    // unanswered question into OpenFailed.
    if (table.Exists() != true) return OpenFailed;
    const std::optional<SqlResult> result = table.SelectAll();
    if (!result) return GeneralFailure;
    RecordView& view = *File().View(1);
    for (const SqlRow& row : result->rows) {
      Load_Row(view.def, row, view.record);
      MemoryStorage::Append(view);
    }
    return None;
  }

  bool mirrored_ = false;
};

}  // namespace

std::unique_ptr<Storage> Make_Mirrored_Storage(RecordFile& file) {
  return std::make_unique<MirroredStorage>(file);
}

}  // namespace kiv

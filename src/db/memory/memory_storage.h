// The file operations of a memory file: on its FileMem, or through its table when it is published.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "db/memory/file_mem.h"
#include "db/storage.h"

namespace kiv {

class C_DATA;
class TableNetwork;

// Registers storage kind 6.
void Install_Memory_Files();

// Null unless the file is an open memory file.
std::shared_ptr<FileMem> Memory_Table_Of(RecordFile& file);

class MemoryStorage : public Storage {
 public:
  using Storage::Storage;

  const std::shared_ptr<FileMem>& Table() const { return table_; }

  RuntimeError Open(const OpenOptions& options) override;
  RuntimeError Close() override;
  RuntimeError Erase() override;
  RuntimeError Reinit() override;
  RuntimeError Rebuild() override;

  RuntimeError Append(RecordView& view) override;
  RuntimeError Write(RecordView& view, WriteFlags flags) override;
  RuntimeError Rewrite(RecordView& view, WriteFlags flags) override;
  RuntimeError Delete(RecordView& view, WriteFlags flags) override;

  RuntimeError Reread(RecordView& view) override;
  RuntimeError Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) override;
  RuntimeError ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode, LockMode lock,
                         std::string_view value) override;
  RuntimeError ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                          LockMode lock) override;
  RuntimeError ReadAtPosition(RecordView& view, uint32_t number) override;
  RuntimeError ReadAtPercent(RecordView& view, const KeyDef* key, int percent) override;

  RuntimeError GetPosition(RecordView& view, uint32_t& number) override;
  bool IsViewEmpty(RecordView& view) override;
  int ComparePositions(RecordView& view, const KeySet& set, uint32_t a, uint32_t b) override;
  std::optional<uint32_t> Count(RecordView& view) override;
  std::optional<uint32_t> Ordinal(RecordView& view, const KeyDef* key) override;
  std::optional<uint32_t> CountBetween(RecordView& view, const KeyDef* key, uint32_t a,
                                       uint32_t b) override;
  bool InKeySet(RecordView& view, const KeySet& set) override;

  RuntimeError Number(const Numbering& numbering, const KeySet* set) override;
  RuntimeError Demarcate(const Marking& marking, const KeySet* set) override;
  RuntimeError Accumulate(const Accumulation& fields, const KeySet* set) override;
  void SaveOrRestoreMemoryRecord(bool restore) override;
  bool MemoryCurrentRecordTest() override;
  bool HasMemoryTable() const override { return table_ != nullptr; }
  RuntimeError BindToArray(std::span<char> array) override;

  RuntimeError SetSource(const std::shared_ptr<CompletionCall>& completion) override;

  // Saves the image of a persistent file before it is emptied, as a remote query that empties it
  // first must before it is sent: the file stays as it is when that fails.
  RuntimeError SaveBeforeEmptying();

  // Why the image of a persistent file could not be saved.
  int TakeLastError() override { return Number_Of(std::exchange(lastError_, WinError::None)); }
  RuntimeError SubscribeByKey(const KeySubscription& subscription) override;

 protected:
  // For a kind that keeps a second copy: each change that the program has made in the table.
  virtual bool IsMirrored() const { return false; }
  virtual RuntimeError Mirror(const StoredChange&) { return RuntimeError::None; }

  // Closes without a notice. The failure is that of saving the image.
  WinError UndoOpen();

 private:
  RuntimeError Publish(bool localOnly);
  RuntimeError OpenRemote(bool localOnly);
  RuntimeError FillFrom(std::string_view array);
  RuntimeError Add(WriteFlags flags);
  template <typename Change>
  RuntimeError Mirrored(Change change);

  void AskForMore() const;
  RuntimeError Deliver(LockMode lock);
  RuntimeError StayPut(RuntimeError failure);
  // Empties the table, once a persistent file has saved its image: the file stays as it is when
  // that fails.
  RuntimeError EmptyTable();

  std::shared_ptr<FileMem> table_;
  std::shared_ptr<C_DATA> published_;
  TableNetwork* network_ = nullptr;  // where it is published
  std::optional<SavedCurrent> savedCopy_;
  std::optional<std::string> boundArray_;  // bound while the file was closed
  WinError lastError_ = WinError::None;
};

}  // namespace kiv

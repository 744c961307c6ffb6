// Keyed files: records found by any of their keys, in a ".dat" and ".idx" pair that several
// processes may share (docs/keyed-files.md). A record's position is its UniqueNumber.
//
// A read moves the engine and loads the view's buffer only once it has succeeded, so a failed one
// leaves both as they were.
#pragma once

#include "db/keyed/keyed_set.h"
#include "db/record_change.h"
#include "db/storage.h"

namespace kiv {

// Whether an engine code only says that there is no such record, rather than that the file could
// not be read.
constexpr bool Means_No_Record(isam::Code code) {
  return code == isam::Code::NotFound || code == isam::Code::RecordGone ||
         code == isam::Code::UnknownIndex;
}

class KeyedStorage final : public Storage {
 public:
  explicit KeyedStorage(RecordFile& file) : Storage(file), set_(file) {}

  bool ViewsShareBuffer() const override { return false; }

  // keyed_files.cpp
  RuntimeError Open(const OpenOptions& options) override;
  RuntimeError Close() override;
  RuntimeError Create(OpenFlags flags) override;
  RuntimeError Erase() override;
  RuntimeError Rename(std::string_view newName) override;
  RuntimeError Reinit() override;
  RuntimeError Rebuild() override;
  RuntimeError Exists() override;
  RuntimeError Flush() override;
  int CheckKeys() override;
  int TakeLastError() override { return set_.TakeLastError(); }
  std::string TakeLastReason() override { return set_.TakeLastReason(); }
  void NoteLastError(int code) override { set_.Succeeded(static_cast<isam::Code>(code)); }

  // keyed_writes.cpp
  RuntimeError Append(RecordView& view) override;
  RuntimeError Write(RecordView& view, WriteFlags) override { return Append(view); }
  RuntimeError Rewrite(RecordView& view, WriteFlags flags) override;
  RuntimeError Delete(RecordView& view, WriteFlags flags) override;

  // keyed_reads.cpp
  RuntimeError Reread(RecordView& view) override;
  RuntimeError Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) override;
  RuntimeError ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode, LockMode lock,
                         std::string_view value) override;
  RuntimeError ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                          LockMode lock) override;
  RuntimeError ReadAtPosition(RecordView& view, uint32_t number) override;
  RuntimeError ReadAtPercent(RecordView& view, const KeyDef* key, int percent) override;

  // keyed_questions.cpp
  RuntimeError GetPosition(RecordView& view, uint32_t& number) override;
  bool IsViewEmpty(RecordView& view) override;
  int ComparePositions(RecordView& view, const KeySet& set, uint32_t a, uint32_t b) override;
  std::optional<uint32_t> Count(RecordView& view) override;
  std::optional<uint32_t> Ordinal(RecordView& view, const KeyDef* key) override;
  std::optional<uint32_t> CountBetween(RecordView& view, const KeyDef* key, uint32_t a,
                                       uint32_t b) override;
  bool InKeySet(RecordView& view, const KeySet& set) override;
  int KeyMatches(RecordView& view, const KeyDef& key, std::string_view bytes) override;

 private:
  // One index, as a view sees it.
  struct Order {
    int index;
    const KeyDef* key;      // null in a file without keys, which is read by UniqueNumber
    std::string viewStart;  // see View_Key_Start
  };

  // Brings the engine back to where it was, unless the move is kept.
  class Excursion {
   public:
    explicit Excursion(isam::FileSet& engine) : engine_(engine), start_(engine.Here()) {}
    Excursion(const Excursion&) = delete;
    Excursion& operator=(const Excursion&) = delete;
    ~Excursion() {
      if (start_) engine_.ReturnTo(std::move(*start_));
    }
    void Keep() { start_.reset(); }

   private:
    isam::FileSet& engine_;
    std::optional<isam::FileSet::Place> start_;
  };

  isam::FileSet& Engine() { return set_.Engine(); }
  bool HasLayout() const;
  bool HasVariableRecords() const;
  bool HasSeveralViews() const;
  void LoadFirstRecord();
  isam::Code WalkIndex(int index, uint32_t& count, int& problems);

  Order OrderOf(const RecordView& view, const KeyDef* key) const;
  bool IsInSet(const RecordView& view, const Order& order, std::string_view prefix,
               std::string_view record) const;
  RecordView& ViewOfRecord(std::string_view record) const;
  bool ResumeView(const RecordView& view);
  // None when the file cannot be read.
  std::optional<bool> Emptiness(RecordView& view);
  isam::Code Move(int index, ReadMode mode, std::string_view value = {});
  isam::Code MoveBy(int index, int32_t count);
  isam::Code MoveTo(uint32_t uniqueNumber);
  isam::Code MoveInView(const Order& order, ReadMode mode, int32_t count);
  isam::Code MoveInSet(const RecordView& view, const Order& order, std::string_view prefix,
                       ReadMode mode);
  RuntimeError Load(RecordView& view, LockMode lock = LockMode::Read);
  // Sets `unreadable` when the record could not be read, rather than not found.
  std::optional<std::string> KeyAt(const Order& order, uint32_t uniqueNumber,
                                   bool* unreadable = nullptr);

  void Announce(RecordChangeOp change, uint32_t uniqueNumber);
  void TellRemoteReaders(RecordChangeOp change, uint32_t uniqueNumber, WriteFlags flags);

  KeyedSet set_;
};

}  // namespace kiv

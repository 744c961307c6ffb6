// The records of an open memory file, by number, by id and in the order of each key.
//
// Records come from and go to the file's record buffer. Interpreter thread only. Whoever sends a
// change notice or runs a trigger holds the table by its shared pointer meanwhile: the program may
// close the file, which leaves the table empty. Get it with Memory_Table_Of (memory_storage.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/memory/mem_index.h"
#include "db/memory/node_identity.h"
#include "db/memory/record_slots.h"
#include "db/record_change.h"
#include "db/record_file.h"
#include "platform/holder_mark.h"
#include "platform/win_error.h"

namespace kiv {

// Where a program was in a table, and what it had in the record buffer.
struct SavedCurrent {
  uint32_t number = 0;
  std::string bytes;
};

// A change as it reached the table, whatever triggers and listeners did around it.
struct StoredChange {
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// Tells one version of a file from another that has taken its place.
struct ImageStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // in nanoseconds
  bool operator==(const ImageStamp&) const = default;
};

// A record of the image as an open read or wrote it.
struct SeenRecord {
  RecordId id = 0;
  uint64_t digest = 0;  // of its bytes
  uint32_t number = 0;
};

struct HeldImage;

class FileMem {
 public:
  // The file has a view, with its record buffer. A persistent file loads its image.
  explicit FileMem(RecordFile& file);
  FileMem(const FileMem&) = delete;
  FileMem& operator=(const FileMem&) = delete;

  // Writes the image and lets go of it, and of every record, without a notice. The failure is the
  // save's (see Save).
  WinError Release();

  RecordFile& File() const { return file_; }
  bool FileIsOpen() const { return !file_.View(1)->record.empty(); }  // or being opened
  std::span<char> Buffer() const { return buffer_; }
  std::string_view BufferBytes() const { return {buffer_.data(), buffer_.size()}; }
  size_t RecordLength() const { return buffer_.size(); }
  size_t CrcLength() const { return crcLength_; }  // the leading bytes that a record's id covers
  bool IsPersistent() const { return persistent_; }
  // Sends the change notice for the current record.
  void Notify(RecordChangeOp operation) const;

  // --- Changing records. The new or changed record is current afterwards.

  // 519 when a unique key or the number is taken; number 0 takes the next free one. In a file
  // without keys, kWriteAfterCurrent puts the record last; otherwise all fall back into storage
  // order.
  RuntimeError Add(WriteFlags flags = kWriteAfterCurrent, uint32_t number = 0);
  // After a 519: goes to the record that was in the way.
  bool DuplicateAsCurrent();
  // 537 without a current record. Unique keys are not checked.
  RuntimeError RewriteCurrent(StoredChange* stored = nullptr);
  // The bytes replace the start of that record. False for an unknown number.
  bool RewriteByNumber(uint32_t number, std::string_view bytes);
  // The first record of key 1 becomes current and is loaded. 537 without a current record.
  RuntimeError DeleteCurrent(StoredChange* stored = nullptr);
  // A persistent file saves its image first, once for each open: where that fails the records
  // stay, and the failure is the save's.
  [[nodiscard]] WinError DeleteAll();
  // For the column operations, which change bytes in place: files the record under its new keys.
  void Reindex(MemRecord& record);

  // --- Numbers and ids

  // Published files take their numbers from the range that the server gave.
  void SetNumberRange();
  void Renumber(MemRecord& record, uint32_t number);
  void RenumberCurrent(uint32_t number);
  void RenumberAll();
  // The next record stored gets this id instead of a computed one; 0 withdraws it.
  void SetNextId(RecordId id) { nextId_ = id; }
  uint32_t TableChecksum() const;

  // --- Synchronising. Marked records may be given other numbers until DeleteUnmarked.

  void ClearMarks();
  void DeleteUnmarked();

  // --- Finding records. Null stands for none; nothing moves.

  uint32_t RecordCount() const { return count_; }
  MemRecord* CurrentRecord() const { return current_; }
  MemRecord* RecordByNumber(uint32_t number) const;
  MemRecord* RecordById(RecordId id) const;
  // Keys count from 1. A file without keys has one order, whatever the number.
  const MemIndex* Index(size_t key) const;
  MemRecord* NthRecord(size_t key, int64_t ordinal) const;
  uint32_t RecordOrdinal(size_t key) const;  // of the current record; 0 for none
  uint32_t OrdinalOfNumber(size_t key, uint32_t number) const;
  // So many steps from the current record. Without one, from before the first.
  MemRecord* Neighbour(const MemIndex& index, int32_t steps) const;

  // --- The current record. A move that finds nothing answers false and changes nothing.

  bool MoveTo(MemRecord* record);
  bool SeekRecordNumber(uint32_t number) { return MoveTo(RecordByNumber(number)); }
  // Into the record buffer; 518 when there is none.
  RuntimeError LoadCurrent();
  std::optional<SavedCurrent> CopyCurrent() const;
  // When that record is gone the first becomes current, and the buffer stays. When it is the one
  // numbered `changed`, it is loaded afresh.
  void RestoreCurrent(const std::optional<SavedCurrent>& saved, uint32_t changed = 0);

  // --- Subscriptions

  // False when the file has alias keys and this is not one of them.
  bool AddSubscriptionIndex(const KeyDef& key);
  const MemIndex* FindSubscriptionIndex(uint16_t key) const;

  // --- The image of a persistent file (persistent_image.cpp)

  // Once for each open, until a record is added or it is armed again. What another program saved
  // since this open loaded the image is merged into it first. A failure leaves the earlier image
  // whole, or, where only the sync of its folder failed, the new one in place that a power cut may
  // take back; SharingViolation when another program changed the records that this open changed
  // too: its image stays, and this open's is kept aside. An open that found an image that it could
  // neither read nor keep aside saves nothing, and fails when it changed the records. Each failure
  // is logged.
  WinError Save();
  void ArmSave() { saved_ = false; }
  // Another program holds the image where this one cannot see its locks (platform/holder_mark.h):
  // the file starts empty and is not persistent, and its open must fail.
  bool Refused() const { return refused_; }

  // Lists every record in the trace log, whether that is on or not.
  void LogContent() const;

 private:
  void Load();
  // What another program saved since this open loaded the image: its changes, where they touch no
  // record that this open changed, go into the records. False, with the reason, where they do.
  bool MergeSavedMeanwhile(std::string_view image, std::string& conflict);
  // Why a save cannot go on over the image that it holds; empty when it can, once what another
  // program saved meanwhile is in the records.
  std::string MergeWithHeld(const HeldImage& held);
  std::string HeldBeyondLocks(const fs::path& path) const;
  // Of the image on the disk, as this open last read or wrote it.
  void NoteImageRecords();
  const SeenRecord* SeenInImage(RecordId id) const;
  // Whether the records differ from those of the image as this open last read or wrote it.
  bool ChangedSinceImage() const;
  // The image's bytes, a piece at a time.
  void WriteImage(const std::function<void(std::string)>& put) const;
  // Keeps the records, as they are, aside as a copy of the image at `path` for a save that cannot
  // put them in its place: what the log says of where they are.
  std::string KeepRecordsAside(const fs::path& path) const;
  // Whether the record buffer's value of a unique key is taken, by what number (duplicate_).
  bool ClashesInKey(size_t key);
  bool ClashesWithUniqueKey();
  void GiveAutoNumber(size_t key);
  uint32_t NextRecordNumber();
  MemRecord& Insert(WriteFlags flags, uint32_t number);
  MemRecord& TakeRecord();
  void InsertInSequence(MemRecord& record, bool last);
  void StoreBuffer(MemRecord& record);
  RecordId UnusedIdForBuffer() const;
  void ForgetId(MemRecord& record);
  void ForgetNumber(const MemRecord& record);
  void Remove(MemRecord& record);
  void Clear();

  RecordFile& file_;
  const std::span<char> buffer_;
  const size_t crcLength_;
  const size_t keyCount_;
  bool persistent_;
  bool saved_ = false;
  bool refused_ = false;
  // Beside the image while the file is open, for the programs whose locks do not reach this one.
  std::optional<HolderMark> holding_;
  // Why the image on disk holds records that this open has not, and that are kept nowhere else: it
  // could not be read, or it was damaged and could not be kept aside. No save replaces it.
  WinError imageKept_ = WinError::None;
  // The image as this open last read or wrote it: where it lay on the disk (none when there was
  // none), and its records by id.
  std::optional<ImageStamp> imageStamp_;
  std::vector<SeenRecord> imageRecords_;
  // The records of that image that this open has removed since, by id: a record that the other
  // program removed too is no clash.
  std::unordered_map<RecordId, std::string> removedFromImage_;

  RecordSlots slots_;
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> freeSlots_;
  uint32_t count_ = 0;
  MemRecord* current_ = nullptr;
  std::optional<uint32_t> duplicate_;

  std::deque<MemIndex> indexes_;  // the keys' or the sequence's, then those of subscriptions
  std::unordered_map<uint32_t, MemRecord*> numbers_;
  std::unordered_multimap<RecordId, MemRecord*> ids_;  // a peer may hand out an id twice

  bool usesServedRange_ = false;
  uint32_t lastNumber_;
  std::vector<uint32_t> lastAutoNumbers_;  // by key
  RecordId nextId_ = 0;
  uint64_t addedOutOfSlotOrder_ = 0;
};

// Removes from the folders of images, under the working directory, what saves of processes that
// have ended left half written.
void Sweep_Persistent_Folders();

}  // namespace kiv

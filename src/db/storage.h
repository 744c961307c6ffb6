// What every kind of storage answers. RecordFile makes the checks that are the same for all kinds
// (open or not, a position's kind, keeping groups current) and owns the record buffers.
//
// A file object keeps one Storage for life, open or closed. An operation that a kind does not have
// keeps the answer given here. Record operations are called only on an open file, but a change
// notice or a trigger can run program code that closes it: check again after sending one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/record_types.h"
#include "db/record_view.h"
#include "qz/base/runtime_error.h"

namespace kiv {

class RecordFile;
struct FileGroup;

// The rest of a procedure, to be run once the published tables that it asked for have arrived. Each
// table that keeps the call holds it.
class CompletionCall {
 public:
  std::function<void()> resume;

  void Hold() { ++holders_; }
  void Release() {
    if (--holders_ == 0 && resume) resume();
  }
  // For a table that will never arrive.
  void Abandon() { --holders_; }

 private:
  int holders_ = 0;
};

class Storage {
 public:
  explicit Storage(RecordFile& file) : file_(file) {}
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  virtual ~Storage() = default;

  // False gives each view a record buffer of its own.
  virtual bool ViewsShareBuffer() const { return true; }

  // --- The file as a whole, under File().Name()

  // The open flags are set and the record buffers are there.
  virtual RuntimeError Open(const OpenOptions& options) = 0;
  virtual RuntimeError Close() = 0;
  virtual RuntimeError Create(OpenFlags) { return kUnsupported; }
  virtual RuntimeError Erase() { return kUnsupported; }
  virtual RuntimeError Rename(std::string_view /*newName*/) { return kUnsupported; }
  virtual RuntimeError Reinit() { return kUnsupported; }
  virtual RuntimeError Rebuild() { return kUnsupported; }
  virtual RuntimeError Exists() { return kUnsupported; }  // None when it does
  virtual RuntimeError Flush() { return RuntimeError::None; }
  virtual int CheckKeys() { return 0; }  // the number of problems
  // The storage's own number for its last failure, for error texts. Reading clears it.
  virtual int TakeLastError() { return 0; }
  // What the system said of that failure, such as "No space left on device"; empty when the
  // storage has no such word. Reading clears it.
  virtual std::string TakeLastReason() { return {}; }
  // For a failure found outside the storage's own calls, such as a commit between statements.
  virtual void NoteLastError(int /*code*/) {}

  // --- Changing records. The storage sends the change notices (record_change.h).

  virtual RuntimeError Append(RecordView& view) = 0;
  virtual RuntimeError Write(RecordView& view, WriteFlags flags) = 0;
  virtual RuntimeError Rewrite(RecordView& view, WriteFlags flags) = 0;
  virtual RuntimeError Delete(RecordView& view, WriteFlags flags) = 0;

  // --- Reading. File().CheckAccess says whether a lock mode is allowed.

  virtual RuntimeError Reread(RecordView& view) = 0;
  virtual RuntimeError Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) = 0;
  // `value` may be shorter than the key.
  virtual RuntimeError ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode, LockMode lock,
                                 std::string_view value) = 0;
  virtual RuntimeError ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                                  LockMode lock) = 0;
  virtual RuntimeError ReadAtPosition(RecordView& view, uint32_t number) = 0;
  virtual RuntimeError ReadAtPercent(RecordView&, const KeyDef*, int /*percent*/) {
    return kUnsupported;
  }

  // --- Questions. None of them moves the position.

  virtual RuntimeError GetPosition(RecordView& view, uint32_t& number) = 0;
  // Right after a write: the position of the new record, for a kind that does not stay on it.
  virtual RuntimeError GetAddedPosition(RecordView& view, uint32_t& number) {
    return GetPosition(view, number);
  }
  virtual bool IsViewEmpty(RecordView& view) = 0;
  // -1, 0 or 1 as record `a` comes before, with or after `b`.
  virtual int ComparePositions(RecordView&, const KeySet&, uint32_t /*a*/, uint32_t /*b*/) {
    return kPositionsNotComparable;
  }
  // None when the file cannot be read: the caller answers ReadWriteFailed, as a read would, and
  // never takes it for an empty file.
  virtual std::optional<uint32_t> Count(RecordView&) { return 0; }
  // The place of the current record in the order of a key, from 1; 0 without one. None as above.
  virtual std::optional<uint32_t> Ordinal(RecordView&, const KeyDef*) { return 0; }
  // The records from `a` to `b`, both counted, for a kind that finds it faster than two ordinals.
  // None also when the file cannot be read, which the ordinals then say.
  virtual std::optional<uint32_t> CountBetween(RecordView&, const KeyDef*, uint32_t /*a*/,
                                               uint32_t /*b*/) {
    return std::nullopt;
  }
  virtual bool InKeySet(RecordView&, const KeySet&) { return false; }
  // Compares the current record's key value with the bytes, over their length.
  virtual int KeyMatches(RecordView&, const KeyDef&, std::string_view /*bytes*/) {
    return kKeyNotComparable;
  }

  // --- Groups, for a kind that serves them in a way of its own

  virtual void GroupActivated(FileGroup&) {}
  virtual void GroupDeactivated(FileGroup&) {}

  // --- Memory files. A null `set` stands for the whole file.

  virtual RuntimeError Number(const Numbering&, const KeySet* /*set*/) {
    return RuntimeError::None;
  }
  virtual RuntimeError Demarcate(const Marking&, const KeySet* /*set*/) {
    return RuntimeError::None;
  }
  virtual RuntimeError Accumulate(const Accumulation&, const KeySet* /*set*/) {
    return RuntimeError::WrongFileKind;
  }
  virtual void SetMemoryOpenFlag(bool /*on*/) {}
  virtual void SaveOrRestoreMemoryRecord(bool /*restore*/) {}
  virtual bool MemoryCurrentRecordTest() { return true; }  // false: there is none to be had
  virtual bool HasMemoryTable() const { return false; }
  // Lets go of its own table and takes its records from a variable's bytes. Rebuild follows; when
  // that fails, the call comes again with no bytes. A failure leaves the table as it was.
  virtual RuntimeError BindToArray(std::span<char> /*array*/) { return RuntimeError::None; }

  // --- Published tables

  virtual RuntimeError SetSource(const std::shared_ptr<CompletionCall>&) {
    return RuntimeError::TableNotPublished;
  }
  virtual RuntimeError SubscribeByKey(const KeySubscription&) {
    return RuntimeError::TableNotPublished;
  }

 protected:
  static constexpr RuntimeError kUnsupported = RuntimeError::UnsupportedFileOperation;

  RecordFile& File() const { return file_; }

 private:
  RecordFile& file_;
};

// Sequential and keyed files are always there. Any other kind is registered before its first use;
// one that is not cannot be opened (514).
using StorageFactory = std::function<std::unique_ptr<Storage>(RecordFile&)>;
void Register_Storage_Kind(StorageKind kind, StorageFactory factory);

// Null for a kind that is not known.
std::unique_ptr<Storage> Make_Storage(RecordFile& file);

}  // namespace kiv

// A declared file at run time. It lasts as long as the program and hands each operation to the
// Storage of its kind. Statements and built-ins use it through file_layer.h, by number.
//
// Interpreter thread only. Nothing here raises an error: each operation answers it, 510 on a file
// that is not open and 533 for what the kind cannot do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_types.h"
#include "db/record_view.h"
#include "db/storage.h"
#include "qz/base/runtime_error.h"

namespace kiv {

enum class Deactivation : uint8_t {
  Normal = 0,     // one activation less; after the last, the view is back where it was
  KeepPlace = 1,  // the same, but the view stays where it is
  Forced = 2,     // all activations, with the file references that they took
  Counted = 3,    // one activation less, and one extra file reference
};

// What deactivating a group that is not active answers.
inline constexpr RuntimeError kGroupNotActive{2};

using Renumbering = std::function<uint32_t(uint32_t oldNumber)>;

class RecordFile {
 public:
  // `definition` has a storage record, and outlives the object.
  explicit RecordFile(const FileDef& definition);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // --- What it is

  const StorageDef& Def() const { return *definition_.storage; }
  StorageKind Kind() const { return Def().kind; }
  bool IsMemory() const {
    return Kind() == StorageKind::Memory || Kind() == StorageKind::MemoryOverSql;
  }
  // The number it was declared under, which notices carry even when it is reached through another.
  FileNumber Number() const { return definition_.number; }
  const std::string& InternalName() const { return definition_.declaredName; }
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }

  // StorageDef's attribute bits; a memory file changes some as it opens.
  bool HasAttribute(uint8_t bits) const { return (attributes_ & bits) != 0; }
  void SetAttribute(uint8_t bits, bool on) {
    attributes_ = on ? attributes_ | bits : attributes_ & ~bits;
  }
  bool IsRemote() const { return HasAttribute(StorageDef::kRemote); }
  bool IsPublished() const { return HasAttribute(StorageDef::kPublished); }

  OpenFlags Flags() const { return flags_; }
  bool HasFlag(OpenFlags bits) const { return (flags_ & bits) != 0; }
  bool IsOpen() const { return HasFlag(kOpenIsOpen); }
  bool SendsRecordEvents() const { return !HasFlag(kOpenUnshared | kOpenNoRecordEvents); }
  // 521 or 520 when the open flags do not allow a read with this lock mode.
  RuntimeError CheckAccess(LockMode lock) const;

  // References taken through the file layer.
  int OpenCount() const { return openCount_; }
  void SetOpenCount(int count) { openCount_ = count; }

  std::span<RecordView> Views() { return views_; }
  // An own view, from 1; null when there is none.
  RecordView* View(size_t number) {
    return number >= 1 && number <= views_.size() ? &views_[number - 1] : nullptr;
  }
  // Null for a kind that is not known.
  Storage* GetStorage();

  // --- The file as a whole

  RuntimeError Open(OpenFlags flags, const OpenOptions& options = {});  // nothing to do when open
  RuntimeError Close();  // closed whatever the answer
  // For a storage that has lost what it had open.
  void MarkClosed();
  RuntimeError Create(OpenFlags flags);
  RuntimeError Erase();
  RuntimeError Rename(std::string_view newName);
  RuntimeError Reinit();
  RuntimeError Rebuild();
  RuntimeError StorageExists();
  int CheckKeys();

  // --- Records of a view. Appends, writes, deletes and reads by mode keep its groups current.

  RuntimeError Append(RecordView& view);
  RuntimeError Write(RecordView& view, WriteFlags flags);
  RuntimeError Rewrite(RecordView& view, WriteFlags flags);
  RuntimeError Delete(RecordView& view, WriteFlags flags);
  RuntimeError Reread(RecordView& view);
  RuntimeError Read(RecordView& view, ReadMode mode, int32_t count = 0,
                    LockMode lock = LockMode::Read);
  RuntimeError ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode, LockMode lock,
                         std::string_view value);
  RuntimeError ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                          LockMode lock = LockMode::Read);
  RuntimeError ReadAtPosition(RecordView& view, RecordPosition position);  // 525 for another kind's
  RuntimeError ReadAtPositionWithGroups(RecordView& view, RecordPosition position);
  RuntimeError ReadAtPercent(RecordView& view, const KeyDef* key, int percent);

  RuntimeError GetPosition(RecordView& view, RecordPosition& position);
  std::optional<RecordPosition> Position(RecordView& view);
  int ComparePositions(RecordView& view, const KeySet& set, RecordPosition a, RecordPosition b);
  // 0 for a closed file; none when the file cannot be read (Storage::Count).
  std::optional<uint32_t> CountOrOrdinal(RecordView& view, const KeyDef* key, bool ordinal);
  bool IsViewEmpty(RecordView& view);  // a closed file is
  bool InKeySet(RecordView& view, const KeySet& set);
  int KeyMatches(RecordView& view, const KeyDef& key, std::string_view bytes);

  // --- Records of a group (groups/file_group.h)

  RuntimeError DeactivateGroup(FileGroup& group, Deactivation way);
  RuntimeError ReadGroup(FileGroup& group, ReadMode mode, int32_t count = 0,
                         LockMode lock = LockMode::Read);
  RuntimeError RereadGroup(FileGroup& group);
  RuntimeError AppendToGroup(FileGroup& group);
  RuntimeError WriteToGroup(FileGroup& group, WriteFlags flags);
  RuntimeError RewriteInGroup(FileGroup& group, WriteFlags flags);
  RuntimeError DeleteInGroup(FileGroup& group);
  RuntimeError GroupPosition(FileGroup& group, RecordPosition& position);
  RuntimeError ReadAtPositionInGroup(FileGroup& group, RecordPosition position);
  RuntimeError ReadGroupAtPercent(FileGroup& group, int percent);
  std::optional<uint32_t> GroupCountOrOrdinal(FileGroup& group, bool ordinal);
  int CompareInGroup(FileGroup& group, RecordPosition a, RecordPosition b);
  bool IsGroupEmpty(FileGroup& group);
  // Whether the view's current record belongs to the group.
  bool GroupHasRecord(FileGroup& group);

  // --- Files whose positions are places (sequential files)

  // A position that goes on naming its record while others are inserted and deleted before it.
  std::shared_ptr<RecordPosition> TrackPosition(RecordPosition position);
  // Tells those positions, and the groups, each record's new number; 0 for one that is gone.
  void RecordsRenumbered(const Renumbering& newNumber);

 private:
  template <typename Operation>
  RuntimeError WithStorage(Operation operation);
  template <typename Operation>
  RuntimeError WhileOpen(Operation operation);
  void AttachRecordBuffers();
  void TellGroupsOfNewRecord(RecordView& view, bool appended);

  const FileDef& definition_;
  std::string name_;
  uint8_t attributes_;
  OpenFlags flags_;
  int openCount_ = 0;
  std::vector<RecordView> views_;
  std::vector<char> buffers_;
  std::vector<std::weak_ptr<RecordPosition>> trackedPositions_;
  std::unique_ptr<Storage> storage_;
};

}  // namespace kiv

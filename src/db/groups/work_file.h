// The members of a group that chooses or orders its records itself, kept in a scratch keyed file.
//
// Each work record holds the position of one record of the base file. Its own number, the *member*,
// is what the group gives out as a position. Without sort fields the records form a linked list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/groups/file_group.h"
#include "db/isam/file_set.h"
#include "db/record_file.h"

namespace kiv {

class WorkFolder;

// Removes the work folders that processes which have ended left in the temporary directory. Those
// of a process that is alive, or that anyone still holds, stay.
void Sweep_Abandoned_Work_Folders();

class WorkFile {
 public:
  // Null when the files cannot be made, or a sort field is not one of the view's.
  static std::shared_ptr<WorkFile> Create(const FileGroup& group);

  explicit WorkFile(const FileGroup& group);
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile();

  // Closes and deletes the files; false when they stay behind.
  bool Discard();

  // --- Changes. `base` is the number of the position of the record in the view's buffer.

  enum class Where { AtEnd, BeforeCurrent };

  // Adds the record, as the current member, if the group's expression chooses it.
  RuntimeError Offer(uint32_t base, Where where);
  // A member that has changed takes its new place, or leaves when it is no longer chosen.
  RuntimeError Update(uint32_t base);
  // When the current member goes, the next one takes over, or else the one before.
  RuntimeError Remove(uint32_t base);
  // Removes it, and remembers that the base file is to lose it too.
  RuntimeError Drop(uint32_t base);
  void Renumber(const Renumbering& newNumber);

  // --- The current member. A failed move leaves it.

  bool Move(ReadMode mode, int32_t count);
  bool MoveToMember(uint32_t member);
  bool MoveToBase(uint32_t base);
  uint32_t CurrentMember() const { return current_.own; }  // 0 for none
  uint32_t CurrentBase() const { return current_.base; }

  // --- Questions

  uint32_t Count() const { return count_; }
  bool Holds(uint32_t base) { return FindBase(base).has_value(); }
  // The member's place in the group, from 1; 0 for none.
  uint32_t Ordinal(uint32_t member);
  // Hand the members' bases to `take`, which may stop the walk by answering false: from the
  // lowest base up, or in the group's order. False when the walk was stopped, or did not meet every
  // member.
  using TakeBase = std::function<bool(uint32_t base)>;
  bool ForEachBase(const TakeBase& take);
  bool ForEachInOrder(const TakeBase& take);
  const std::set<uint32_t>& Dropped() const { return dropped_; }

 private:
  struct Member {
    uint32_t own = 0;
    uint32_t base = 0;
    uint32_t next = 0;  // the links are 0 at the ends, and with sort fields
    uint32_t previous = 0;
    std::string sortValues{};
  };

  bool Open();
  bool IsOrdered() const { return !sortFields_.empty(); }
  bool Chooses() const;
  std::string SortValues() const;
  std::string Encode(const Member& member) const;
  std::optional<Member> Found(isam::Code code);
  std::optional<Member> Find(uint32_t own);
  std::optional<Member> FindBase(uint32_t base);
  std::optional<Member> End(bool last);
  std::optional<Member> Beside(const Member& member, bool forwards);
  bool Save(const Member& member);
  bool Link(uint32_t earlier, uint32_t later);
  RuntimeError Remove(const Member& member);

  const FileGroup& group_;
  const RecordView& view_;
  std::vector<const ItemDesc*> sortFields_;
  std::shared_ptr<WorkFolder> folder_;
  isam::Pair pair_;
  isam::FileSet engine_;

  Member current_;  // its links may be out of date
  uint32_t count_ = 0;
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  std::set<uint32_t> dropped_;
};

}  // namespace kiv

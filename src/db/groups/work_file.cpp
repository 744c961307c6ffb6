/*
 * Keeps the members of one group in a scratch indexed file, one small record per member, which
 * holds the number of the base record and not its data. Without sort fields the members form a
 * linked list from head_ to tail_; with them, an index over the copied sort values gives the order
 * and the links go unused. Create opens the pair, Offer fills it, and Update, Remove and Renumber
 * follow changes to the base file. The methods share the engine's one position, so a step that
 * rewrites, deletes or walks on first finds its member again. current_ is a copy whose links may
 * be out of date.
 */
#include "db/groups/work_file.h"

#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "db/keyed/layout.h"
#include "db/record_hooks.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace kiv {

using enum RuntimeError;

// A folder of this process's own, there for as long as some work file is in it. Its name carries
// the process's number, and the process holds a lock on it, so that a sweep can tell whether its
// owner has ended.
class WorkFolder {
 public:
  static std::shared_ptr<WorkFolder> Get() {
    // Weak, so that only the work files keep the folder; when the last one lets go it is removed,
    // and the next call makes another.
    static std::weak_ptr<WorkFolder> existing;
    if (auto folder = existing.lock()) return folder;
    std::string path = Temporary_Directory() / fmt::format("{}{}-XXXXXX", kPrefix, getpid());
    // mkdtemp writes the real name over the six X's, so the path has to be a string of our own.
    if (mkdtemp(path.data()) == nullptr) return nullptr;
    auto folder = std::make_shared<WorkFolder>(path);
    existing = folder;
    return folder;
  }

  explicit WorkFolder(fs::path path) : path_(std::move(path)), lock_(Open_Folder(path_)) {
    if (lock_.IsOpen()) flock(lock_.Get(), LOCK_SH);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  ~WorkFolder() {
    // The body runs before lock_ is destroyed, so the folder is still locked while it is being
    // emptied.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const fs::path& Path() const { return path_; }

  static constexpr std::string_view kPrefix = "kiv-groups-";

 private:
  // Declared before lock_, whose initializer reads it.
  fs::path path_;
  Descriptor lock_;
};

void Sweep_Abandoned_Work_Folders() {
  // At most nine digits, so that std::stoi cannot overflow an int.
  static const std::regex kName(
      fmt::format("{}([0-9]{{1,9}})-[A-Za-z0-9]{{6}}", WorkFolder::kPrefix));
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Temporary_Directory(), error)) {
    const std::string name = entry.path().filename().string();
    std::smatch parts;
    if (!std::regex_match(name, parts, kName)) continue;
    if (!Left_By_Ended_Process(entry.path(), std::stoi(parts[1]), S_IFDIR)) continue;
    const Descriptor folder = Open_Folder(entry.path(), O_NOFOLLOW);
    // A living owner's shared lock makes this fail at once, and the folder stays.
    if (folder.IsOpen() && flock(folder.Get(), LOCK_EX | LOCK_NB) == 0) {
      fs::remove_all(entry.path(), error);
    }
  }
}

namespace {

// A work record: 4 unused bytes, its own number, the next and the previous member's, the base
// record's number, and the values of the sort fields.
constexpr uint16_t kOwnOffset = 4;
// Four unused bytes and three numbers of four bytes come before it: 4 + 3 * 4 = 16. The sort
// values follow at 20.
constexpr uint16_t kBaseOffset = 16;
constexpr uint16_t kSortValuesOffset = 20;

// Index numbers count from 1 in the order in which Open lists them: own number, base, sort fields.
// The third exists only in an ordered file.
constexpr int kByBase = 2;
constexpr int kBySortFields = 3;

}  // namespace

std::shared_ptr<WorkFile> WorkFile::Create(const FileGroup& group) {
  auto workFile = std::make_shared<WorkFile>(group);
  return workFile->Open() ? workFile : nullptr;
}

WorkFile::WorkFile(const FileGroup& group) : group_(group), view_(*group.view) {}

WorkFile::~WorkFile() { Discard(); }

bool WorkFile::Open() {
  // While members are renumbered one by one, two may have the same base for a moment.
  const isam::Index byBase{{{kBaseOffset, sizeof(uint32_t), isam::SegmentMode::Unsigned}}, true};
  isam::Definition definition{
      kSortValuesOffset, false, {isam::Index::BySerial(kOwnOffset), byBase}};

  isam::Index bySortFields{{}, true};
  for (const GroupDef::SortField& sortField : group_.def.sortFields) {
    if (!group_.HasFlag(GroupDef::kSorted | GroupDef::kInKeyOrder)) break;
    const ItemDesc* field = view_.def.Field(sortField.field);
    // Each field goes at the present end of the record, so lengths of 10 and 4 give offsets 20 and
    // 30 and a record of 34 bytes. The total has to fit in 16 bits.
    if (field == nullptr || definition.recordLength + field->length > UINT16_MAX) return false;
    const isam::SegmentMode mode =
        Segment_Mode(field->type, (sortField.flags & GroupDef::SortField::kCaseFolded) != 0, false);
    bySortFields.segments.push_back({definition.recordLength, static_cast<uint16_t>(field->length),
                                     mode,
                                     (sortField.flags & GroupDef::SortField::kDescending) != 0});
    definition.recordLength += field->length;
    sortFields_.push_back(field);
  }
  if (IsOrdered()) definition.indexes.push_back(bySortFields);

  folder_ = WorkFolder::Get();
  if (!folder_) return false;
  const std::string stem = folder_->Path() / fmt::format("FGRP{:04}", group_.tableIndex);
  pair_ = {stem + ".dat", stem + ".idx"};
  return !Failed(isam::Create_Pair(pair_, definition, {}, isam::Sharing::Scratch)) &&
         !Failed(engine_.Open(pair_, isam::Sharing::Scratch));
}

// May be called again: the folder pointer doubles as the sign that there is something to close. It
// is let go only after the pair is erased, since that may remove the folder.
bool WorkFile::Discard() {
  if (!folder_) return true;
  engine_.Close();
  const bool erased = !Failed(isam::Erase_Pair(pair_));
  folder_.reset();
  current_ = {};
  count_ = 0;
  return erased;
}

// With no selection mode every record belongs; with one, a missing hook chooses nothing.
bool WorkFile::Chooses() const {
  const auto& selects = Record_Hooks().groupSelectsRecord;
  return group_.Mode() == 0 || (selects && selects(group_));
}

// Reads the view's buffer, so the record in question must be loaded there. Each value is padded to
// its field's length, which keeps the index offsets right.
std::string WorkFile::SortValues() const {
  ByteWriter values;
  for (const ItemDesc* field : sortFields_) {
    // The buffer is gone when the group's expression has closed the file.
    values.PaddedText(ByteReader(view_.Bytes()).Seek(field->offset).Bytes(field->length),
                      field->length);
  }
  return values.Take();
}

std::string WorkFile::Encode(const Member& member) const {
  return ByteWriter()
      .Zeros(kOwnOffset)
      .U32(member.own)
      .U32(member.next)
      .U32(member.previous)
      .U32(member.base)
      .Bytes(member.sortValues)
      .Take();
}

// The member that an engine call has found.
std::optional<WorkFile::Member> WorkFile::Found(isam::Code code) {
  if (Failed(code)) return std::nullopt;
  ByteReader record(engine_.Record());
  Member member;
  member.own = record.Seek(kOwnOffset).U32();
  member.next = record.U32();
  member.previous = record.U32();
  member.base = record.U32();
  member.sortValues = record.Rest();
  return member;
}

// Also leaves the engine on the member, which Save, Remove and Beside rely on. 0 is no member.
std::optional<WorkFile::Member> WorkFile::Find(uint32_t own) {
  return own != 0 ? Found(engine_.BySerial(own)) : std::nullopt;
}

std::optional<WorkFile::Member> WorkFile::FindBase(uint32_t base) {
  return Found(engine_.Equal(kByBase, ByteWriter().U32(base).View()));
}

std::optional<WorkFile::Member> WorkFile::End(bool last) {
  if (!IsOrdered()) return Find(last ? tail_ : head_);
  return Found(last ? engine_.Last(kBySortFields) : engine_.First(kBySortFields));
}

// Reads the member anew, because the caller's copy may have old links and because the index walk
// goes on from the engine's position.
std::optional<WorkFile::Member> WorkFile::Beside(const Member& member, bool forwards) {
  const std::optional<Member> fresh = Find(member.own);
  if (!fresh) return std::nullopt;
  if (!IsOrdered()) return Find(forwards ? fresh->next : fresh->previous);
  return Found(forwards ? engine_.Next(kBySortFields) : engine_.Previous(kBySortFields));
}

bool WorkFile::Save(const Member& member) {
  return Find(member.own) && !Failed(engine_.Rewrite(Encode(member)));
}

// Makes two members neighbours in the list; 0 stands for its start or its end.
bool WorkFile::Link(uint32_t earlier, uint32_t later) {
  if (IsOrdered()) return true;
  bool saved = true;
  if (std::optional<Member> member = Find(earlier)) {
    member->next = later;
    saved &= Save(*member);
  } else {
    head_ = later;
  }
  if (std::optional<Member> member = Find(later)) {
    member->previous = earlier;
    saved &= Save(*member);
  } else {
    tail_ = earlier;
  }
  return saved;
}

// A record that is not chosen is no error. Without a current member to go before, the new one goes
// to the end; in an ordered file its sort values alone decide its place.
RuntimeError WorkFile::Offer(uint32_t base, Where where) {
  if (!Chooses()) return None;
  const std::optional<Member> follower =
      where == Where::BeforeCurrent ? Find(current_.own) : std::nullopt;
  const uint32_t previous = follower ? follower->previous : tail_;
  // The member's own number is known only from the record that the engine hands back.
  const std::optional<Member> added =
      Found(engine_.Add(Encode({.base = base, .sortValues = SortValues()})));
  if (!added) return WriteRecordFailed;
  ++count_;
  current_ = *added;
  return Link(previous, added->own) && Link(added->own, follower ? follower->own : 0)
             ? None
             : WriteRecordFailed;
}

// Asks the selection again: a member that no longer qualifies leaves, but a record that was not a
// member does not join.
RuntimeError WorkFile::Update(uint32_t base) {
  if (!Chooses()) return Remove(base);
  std::optional<Member> member = FindBase(base);
  if (!member || !IsOrdered()) return None;
  member->sortValues = SortValues();
  return Save(*member) ? None : WriteRecordFailed;
}

RuntimeError WorkFile::Remove(uint32_t base) {
  const std::optional<Member> member = FindBase(base);
  return member ? Remove(*member) : None;
}

// Needs a freshly read copy, as its links are used to close the gap, and never current_ itself,
// which is reassigned first. The current place passes to the next member, else to the previous,
// else to none.
RuntimeError WorkFile::Remove(const Member& member) {
  if (member.own == current_.own) {
    const std::optional<Member> next = Beside(member, true);
    current_ = next ? *next : Beside(member, false).value_or(Member{});
  }
  // Link has moved the engine to the neighbours, so the member is found again before the delete.
  if (!Link(member.previous, member.next) || !Find(member.own) || Failed(engine_.Delete()))
    return DeleteRecordFailed;
  --count_;
  return None;
}

RuntimeError WorkFile::Drop(uint32_t base) {
  // Remembered even after the member is gone, so that a rewrite of the base file does not take the
  // record for one outside the group.
  dropped_.insert(base);
  return Remove(base);
}

void WorkFile::Renumber(const Renumbering& newNumber) {
  constexpr int kByOwnNumber = 1;
  // Collected first, since saving and removing would disturb a walk in progress.
  std::vector<uint32_t> members;
  for (isam::Code code = engine_.First(kByOwnNumber); !Failed(code);
       code = engine_.Next(kByOwnNumber)) {
    members.push_back(engine_.Serial());
  }
  for (const uint32_t own : members) {
    std::optional<Member> member = Find(own);
    if (!member) continue;
    const uint32_t oldBase = std::exchange(member->base, newNumber(member->base));
    // A new number of 0 means that the base record is gone.
    if (member->base == 0) {
      Remove(*member);
    } else if (member->base != oldBase) {
      Save(*member);
    }
  }
  // Refreshes the copy in current_, whose base may have changed.
  MoveToMember(current_.own);

  std::set<uint32_t> dropped;
  for (const uint32_t base : dropped_) dropped.insert(newNumber(base));
  dropped_ = std::move(dropped);
}

// current_ changes only when the target exists; running off either end answers false and stays
// put. Numbered counts from 1, so 3 is two steps from the first, and 0 finds nothing.
bool WorkFile::Move(ReadMode mode, int32_t count) {
  std::optional<Member> member = current_;
  int64_t steps = 0;
  switch (mode) {
    case ReadMode::First: member = End(false); break;
    case ReadMode::Last: member = End(true); break;
    case ReadMode::Previous: steps = -1; break;
    case ReadMode::Next: steps = 1; break;
    case ReadMode::Numbered:
      member = End(false);
      steps = int64_t{count} - 1;
      break;
    case ReadMode::Forward: steps = count; break;
    case ReadMode::Backward: steps = -int64_t{count}; break;
    default: return mode == ReadMode::Current || mode > ReadMode::Backward;
  }
  for (int64_t left = std::llabs(steps); left > 0 && member; --left)
    member = Beside(*member, steps > 0);
  if (member) current_ = *member;
  return member.has_value();
}

bool WorkFile::MoveToMember(uint32_t member) {
  const std::optional<Member> found = Find(member);
  if (found) current_ = *found;
  return found.has_value();
}

bool WorkFile::MoveToBase(uint32_t base) {
  const std::optional<Member> found = FindBase(base);
  if (found) current_ = *found;
  return found.has_value();
}

// Counts back to the start, so the cost grows with the place; 0 when there is no such member.
uint32_t WorkFile::Ordinal(uint32_t member) {
  uint32_t place = 0;
  for (std::optional<Member> walker = Find(member); walker; walker = Beside(*walker, false))
    ++place;
  return place;
}

// True only if the walk reached the end and met count_ members. The callback must not move the
// engine, because Next continues from its position.
bool WorkFile::ForEachBase(const TakeBase& take) {
  uint32_t met = 0;
  isam::Code code = engine_.First(kByBase);
  for (; !Failed(code); code = engine_.Next(kByBase), ++met) {
    const std::optional<Member> member = Found(code);
    if (!member || !take(member->base)) return false;
  }
  return code == isam::Code::NotFound && met == count_;
}

// A broken chain shows as a count that differs from count_.
bool WorkFile::ForEachInOrder(const TakeBase& take) {
  uint32_t met = 0;
  for (std::optional<Member> member = End(false); member; member = Beside(*member, true), ++met) {
    if (!take(member->base)) return false;
  }
  return met == count_;
}

}  // namespace kiv

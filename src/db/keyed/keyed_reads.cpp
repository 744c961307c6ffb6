// KeyedStorage: moving among the records and loading them.
#include <cstdlib>

#include "db/keyed/keyed_storage.h"
#include "db/keyed/layout.h"
#include "db/record_file.h"

namespace kiv {

using enum RuntimeError;
using isam::Code;

namespace {

constexpr auto kReadRetry = KeyedSet::Retry::WhileBusy;
constexpr uint32_t kRunningNumberOfLast = 32767;
constexpr auto kNoRead = static_cast<ReadMode>(14);

// A file that cannot be read must not pass for one that has no such record.
RuntimeError Read_Error(Code code, RuntimeError whenNotFound) {
  return Means_No_Record(code) ? whenNotFound : ReadWriteFailed;
}

bool Is_Current_Mode(ReadMode mode) {
  return mode == ReadMode::Current || mode == ReadMode::UnderCursor;
}

bool Is_Step_Mode(ReadMode mode) { return mode >= ReadMode::First && mode <= ReadMode::Next; }

bool Is_Search_Mode(ReadMode mode) {
  return mode >= ReadMode::KeyEqual && mode <= ReadMode::KeyNearest;
}

bool Is_Count_Mode(ReadMode mode) {
  return mode >= ReadMode::Numbered && mode <= ReadMode::Backward;
}

uint32_t Running_Number_After(uint32_t number, ReadMode mode) {
  switch (mode) {
    case ReadMode::First:
    case ReadMode::Numbered: return 1;
    case ReadMode::Last: return kRunningNumberOfLast;
    case ReadMode::Previous: return number - 1;
    case ReadMode::Next: return number + 1;
    default: return number;
  }
}

}  // namespace

KeyedStorage::Order KeyedStorage::OrderOf(const RecordView& view, const KeyDef* key) const {
  const StorageDef& file = File().Def();
  if (key == nullptr) key = file.Key(std::max<size_t>(view.def.defaultKey, 1));
  if (key == nullptr) return {static_cast<int>(file.keys.size()) + 1, nullptr, {}};
  const int index = key->number <= file.keys.size() ? key->number : 0;  // an alias key has none
  return {index, key, View_Key_Start(*key, view.def)};
}

RecordView& KeyedStorage::ViewOfRecord(std::string_view record) const {
  RecordView* owner = File().View(View_Number_Of(record));
  return owner != nullptr ? *owner : File().Views().front();
}

// All views share the engine's current record. When another view has taken it, this one goes on
// from the record in its own buffer; false when that is not there, which is the failure's cause.
bool KeyedStorage::ResumeView(const RecordView& view) {
  const auto engineIsOnView = [&] { return View_Number_Of(Engine().Record()) == view.Number(); };
  if (!HasSeveralViews() || engineIsOnView()) return true;
  const uint32_t own = Unique_Number_Of(view.Bytes());
  if (own != 0 && own != Engine().Serial() && Failed(MoveTo(own))) return false;
  return (own != 0 && engineIsOnView()) || set_.Succeeded(Code::NotFound);
}

// `value` is a prefix for First and Last.
Code KeyedStorage::Move(int index, ReadMode mode, std::string_view value) {
  const auto call = [&](std::string_view label, auto method, auto... arguments) {
    return set_.CallAndRepair(
        label, kReadRetry, [&](isam::FileSet& engine) { return (engine.*method)(arguments...); });
  };
  switch (mode) {
    case ReadMode::First:
      return call(value.empty() ? "FRSREC" : "FRSSET", &isam::FileSet::First, index, value);
    case ReadMode::Last:
      return call(value.empty() ? "LSTREC" : "LTEREC", &isam::FileSet::Last, index, value);
    case ReadMode::Previous: return call("PRVREC", &isam::FileSet::Previous, index);
    case ReadMode::Next: return call("NXTREC", &isam::FileSet::Next, index);
    case ReadMode::KeyEqual: return call("EQLREC", &isam::FileSet::Equal, index, value);
    case ReadMode::KeyAtLeast: return call("GTEREC", &isam::FileSet::AtOrAfter, index, value);
    case ReadMode::KeyAtMost: return call("LTEREC", &isam::FileSet::AtOrBefore, index, value);
    case ReadMode::KeyNearest: {
      const Code code = Move(index, ReadMode::KeyAtMost, value);
      return code == Code::NotFound ? Move(index, ReadMode::KeyAtLeast, value) : code;
    }
    default: return call(HasVariableRecords() ? "REDVREC" : "RRDREC", &isam::FileSet::Reread);
  }
}

Code KeyedStorage::MoveBy(int index, int32_t count) {
  Code code = Code::Ok;
  for (int64_t left = std::llabs(count); left > 0 && !Failed(code); --left) {
    code = Move(index, count > 0 ? ReadMode::Next : ReadMode::Previous);
  }
  return code;
}

Code KeyedStorage::MoveTo(uint32_t uniqueNumber) {
  return set_.Call("EQLREC", kReadRetry,
                   [&](isam::FileSet& engine) { return engine.BySerial(uniqueNumber); });
}

// A record of another view, which a key over all views can find, goes to that view's buffer too.
RuntimeError KeyedStorage::Load(RecordView& view, LockMode lock) {
  if (lock != LockMode::Read) return None;
  RecordView& owner = ViewOfRecord(Engine().Record());
  const RuntimeError error = Unpack_Engine_Record(owner, Engine().Record());
  if (&owner != &view) {
    view.Assign(owner.Bytes());
    view.currentLength = owner.currentLength;
  }
  return error;
}

RuntimeError KeyedStorage::Reread(RecordView& view) {
  ResumeView(view);
  Code code = Move(0, ReadMode::Current);
  if (code == Code::RecordGone) code = Move(1, ReadMode::First);
  return Failed(code) ? ReadWriteFailed : Load(view);
}

Code KeyedStorage::MoveInView(const Order& order, ReadMode mode, int32_t count) {
  if (Is_Step_Mode(mode)) return Move(order.index, mode, order.viewStart);
  if (!Is_Count_Mode(mode)) return Code::NotFound;
  const Code start =
      mode == ReadMode::Numbered ? Move(order.index, ReadMode::First, order.viewStart) : Code::Ok;
  return Failed(start) ? start : MoveBy(order.index, count);
}

RuntimeError KeyedStorage::Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  // The buffer stays as the program has left it.
  if (mode == ReadMode::Current || mode >= kNoRead) {
    if (lock != LockMode::Read) return None;
    const std::optional<bool> isEmpty = Emptiness(view);
    if (!isEmpty) return ReadWriteFailed;
    return !*isEmpty && ResumeView(view) ? None : EndOfFile;
  }

  Excursion excursion(Engine());
  const Order order = OrderOf(view, nullptr);
  if (!ResumeView(view)) Move(order.index, ReadMode::First, order.viewStart);
  if (const Code code = MoveInView(order, mode, count); Failed(code))
    return Read_Error(code, EndOfFile);
  if (View_Number_Of(Engine().Record()) != view.Number()) return EndOfFile;
  excursion.Keep();
  view.currentRecord = Running_Number_After(view.currentRecord, mode);
  return Load(view, lock);
}

RuntimeError KeyedStorage::ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode,
                                     LockMode lock, std::string_view value) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  if (!Is_Step_Mode(mode) && !Is_Search_Mode(mode)) return EndOfFile;
  if (!key.allViews) ResumeView(view);
  const Code code = Move(OrderOf(view, &key).index, mode, Is_Search_Mode(mode) ? value : "");
  return Failed(code) ? Read_Error(code, OutsideKeySet) : Load(view, lock);
}

bool KeyedStorage::IsInSet(const RecordView& view, const Order& order, std::string_view prefix,
                           std::string_view record) const {
  if (prefix.empty()) return View_Number_Of(record) == view.Number();
  if (order.key == nullptr) return false;
  const std::string value = Key_Value_Of(*order.key, record);
  // The tie-break bytes of a key with duplicates are not part of its value.
  return !value.empty() && value.starts_with(prefix.substr(0, value.size()));
}

Code KeyedStorage::MoveInSet(const RecordView& view, const Order& order, std::string_view prefix,
                             ReadMode mode) {
  const bool goesToAnEnd = mode == ReadMode::First || mode == ReadMode::Last;
  const Code code =
      Move(order.index, mode, goesToAnEnd && prefix.empty() ? order.viewStart : prefix);
  if (Failed(code) || IsInSet(view, order, prefix, Engine().Record())) return code;
  return mode == ReadMode::KeyNearest ? MoveInSet(view, order, prefix, ReadMode::KeyAtLeast)
                                      : Code::NotFound;
}

RuntimeError KeyedStorage::ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                                      LockMode lock) {
  if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
  if (mode == kNoRead || mode > ReadMode::UnderCursor) return None;
  if (!Is_Current_Mode(mode) && !Is_Step_Mode(mode) && !Is_Search_Mode(mode)) return EndOfFile;

  Excursion excursion(Engine());
  ResumeView(view);
  if (const Code code = MoveInSet(view, OrderOf(view, set.key), set.prefix, mode); Failed(code)) {
    return Read_Error(code, OutsideKeySet);
  }
  excursion.Keep();
  return Load(view, lock);
}

RuntimeError KeyedStorage::ReadAtPosition(RecordView& view, uint32_t number) {
  const Code code = MoveTo(number);
  return Failed(code) ? Read_Error(code, RecordNotFound) : Load(view);
}

RuntimeError KeyedStorage::ReadAtPercent(RecordView& view, const KeyDef* key, int percent) {
  const int index = OrderOf(view, key).index;
  const Code code = set_.CallAndRepair("FRCKEY", kReadRetry, [&](isam::FileSet& engine) {
    return engine.AtPercent(index, percent);
  });
  return Failed(code) ? ReadWriteFailed : Load(view);
}

}  // namespace kiv

// KeyedStorage: positions, counts and tests of the current record.
#include <algorithm>

#include "db/isam/key_order.h"
#include "db/keyed/keyed_storage.h"
#include "db/keyed/layout.h"
#include "db/record_file.h"

namespace kiv {
namespace {

int Sign_Of(int comparison) { return std::clamp(comparison, -1, 1); }

bool Is_Unreadable(isam::Code code) { return Failed(code) && !Means_No_Record(code); }

}  // namespace

RuntimeError KeyedStorage::GetPosition(RecordView& view, uint32_t& number) {
  const std::optional<bool> isEmpty = Emptiness(view);
  if (!isEmpty) return RuntimeError::ReadWriteFailed;
  if (*isEmpty) return RuntimeError::NoCurrentRecord;
  number = Unique_Number_Of(view.Bytes());
  return RuntimeError::None;
}

// A file that cannot be read is not known to be empty: whoever goes on to read it hears why.
bool KeyedStorage::IsViewEmpty(RecordView& view) { return Emptiness(view) == true; }

std::optional<bool> KeyedStorage::Emptiness(RecordView& view) {
  if (!HasSeveralViews()) {
    const std::optional<uint32_t> count = Count(view);
    return count ? std::optional(*count == 0) : std::nullopt;
  }
  const Excursion excursion(Engine());
  bool unreadable = false;
  const auto foundOwnRecord = [&](isam::Code code) {
    unreadable = unreadable || Is_Unreadable(code);
    return !Failed(code) && View_Number_Of(Engine().Record()) == view.Number();
  };
  if (foundOwnRecord(Move(0, ReadMode::Current))) return false;
  const Order order = OrderOf(view, File().Def().Key(1));
  if (foundOwnRecord(Move(order.index, ReadMode::First, order.viewStart))) return false;
  return unreadable ? std::nullopt : std::optional(true);
}

// Moves the engine to the record and answers its key in the index.
std::optional<std::string> KeyedStorage::KeyAt(const Order& order, uint32_t uniqueNumber,
                                               bool* unreadable) {
  const isam::Index* index = Engine().FindIndex(order.index);
  if (index == nullptr) return std::nullopt;
  if (const isam::Code code = MoveTo(uniqueNumber); Failed(code)) {
    if (unreadable != nullptr && Is_Unreadable(code)) *unreadable = true;
    return std::nullopt;
  }
  return isam::Key_Of_Record(*index, Engine().Record(), uniqueNumber);
}

int KeyedStorage::ComparePositions(RecordView& view, const KeySet& set, uint32_t a, uint32_t b) {
  const Excursion excursion(Engine());
  const Order order = OrderOf(view, set.key);
  const auto keyInSet = [&](uint32_t uniqueNumber) {
    const std::optional<std::string> key = KeyAt(order, uniqueNumber);
    return set.prefix.empty() || IsInSet(view, order, set.prefix, Engine().Record()) ? key
                                                                                     : std::nullopt;
  };
  const std::optional<std::string> keyA = keyInSet(a);
  const std::optional<std::string> keyB = keyInSet(b);
  return keyA && keyB ? Sign_Of(keyA->compare(*keyB)) : kPositionsNotComparable;
}

std::optional<uint32_t> KeyedStorage::Count(RecordView&) {
  // Asked around nearly every read, so it stays out of the trace unless the file is busy.
  uint32_t count = 0;
  const auto countRecords = [&](isam::FileSet& engine) { return engine.CountRecords(count); };
  if (Failed(countRecords(Engine())) &&
      Failed(set_.Call("Count", KeyedSet::Retry::WhileBusy, countRecords)))
    return std::nullopt;
  return count;
}

std::optional<uint32_t> KeyedStorage::Ordinal(RecordView& view, const KeyDef* key) {
  const Excursion excursion(Engine());
  if (const isam::Code code = Move(OrderOf(view, key).index, ReadMode::First); Failed(code))
    return Is_Unreadable(code) ? std::nullopt : std::optional<uint32_t>(0);
  return CountBetween(view, key, Engine().Serial(), Unique_Number_Of(view.Bytes()));
}

std::optional<uint32_t> KeyedStorage::CountBetween(RecordView& view, const KeyDef* key, uint32_t a,
                                                   uint32_t b) {
  const Excursion excursion(Engine());
  const Order order = OrderOf(view, key);
  bool unreadable = false;
  const std::optional<std::string> keyA = KeyAt(order, a, &unreadable);
  const std::optional<std::string> keyB = keyA ? KeyAt(order, b, &unreadable) : std::nullopt;
  uint32_t span = 0;
  const auto countSpan = [&](isam::FileSet& engine) {
    return engine.Span(order.index, *keyA, *keyB, span);
  };
  const isam::Code code = keyA && keyB ? set_.Call("Span", KeyedSet::Retry::WhileBusy, countSpan)
                                       : isam::Code::NotFound;
  if (unreadable || Is_Unreadable(code)) return std::nullopt;
  return Failed(code) ? 0 : span + 1;
}

bool KeyedStorage::InKeySet(RecordView& view, const KeySet& set) {
  return IsInSet(view, OrderOf(view, set.key), set.prefix, view.Bytes());
}

int KeyedStorage::KeyMatches(RecordView& view, const KeyDef& key, std::string_view bytes) {
  const std::string value = Key_Value_Of(key, view.Bytes());
  if (value.empty()) return kKeyNotComparable;
  return Sign_Of(value.compare(0, bytes.size(), bytes.substr(0, value.size())));
}

}  // namespace kiv

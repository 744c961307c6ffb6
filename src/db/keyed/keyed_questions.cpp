// KeyedStorage: positions, counts and tests of the current record.
#include <algorithm>

#include "db/isam/key_order.h"
#include "db/keyed/keyed_storage.h"
#include "db/keyed/layout.h"
#include "db/record_file.h"

namespace kiv {
namespace {

int Sign_Of(int comparison) { return std::clamp(comparison, -1, 1); }

}  // namespace

RuntimeError KeyedStorage::GetPosition(RecordView& view, uint32_t& number) {
  if (IsViewEmpty(view)) return RuntimeError::NoCurrentRecord;
  number = Unique_Number_Of(view.Bytes());
  return RuntimeError::None;
}

bool KeyedStorage::IsViewEmpty(RecordView& view) {
  if (!HasSeveralViews()) return Count(view) == 0;
  const Excursion excursion(Engine());
  const auto foundOwnRecord = [&](isam::Code code) {
    return !Failed(code) && View_Number_Of(Engine().Record()) == view.Number();
  };
  if (foundOwnRecord(Move(0, ReadMode::Current))) return false;
  const Order order = OrderOf(view, File().Def().Key(1));
  return !foundOwnRecord(Move(order.index, ReadMode::First, order.viewStart));
}

// Moves the engine to the record and answers its key in the index.
std::optional<std::string> KeyedStorage::KeyAt(const Order& order, uint32_t uniqueNumber) {
  const isam::Index* index = Engine().FindIndex(order.index);
  if (index == nullptr || Failed(MoveTo(uniqueNumber))) return std::nullopt;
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

uint32_t KeyedStorage::Count(RecordView&) {
  // Asked around nearly every read, so it stays out of the trace unless the file is busy.
  uint32_t count = 0;
  const auto countRecords = [&](isam::FileSet& engine) { return engine.CountRecords(count); };
  if (Failed(countRecords(Engine()))) set_.Call("Count", KeyedSet::Retry::WhileBusy, countRecords);
  return count;
}

uint32_t KeyedStorage::Ordinal(RecordView& view, const KeyDef* key) {
  const Excursion excursion(Engine());
  if (Failed(Move(OrderOf(view, key).index, ReadMode::First))) return 0;
  return *CountBetween(view, key, Engine().Serial(), Unique_Number_Of(view.Bytes()));
}

std::optional<uint32_t> KeyedStorage::CountBetween(RecordView& view, const KeyDef* key, uint32_t a,
                                                   uint32_t b) {
  const Excursion excursion(Engine());
  const Order order = OrderOf(view, key);
  const std::optional<std::string> keyA = KeyAt(order, a);
  const std::optional<std::string> keyB = KeyAt(order, b);
  uint32_t span = 0;
  const bool counted =
      keyA && keyB && set_.Succeeded(Engine().Span(order.index, *keyA, *keyB, span));
  return counted ? span + 1 : 0;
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

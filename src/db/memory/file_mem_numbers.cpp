// FileMem: record numbers and auto numbers.
#include <algorithm>
#include <cstring>

#include "db/memory/file_mem.h"
#include "qz/base/crc32.h"

namespace kiv {
namespace {

// Goes once round the range, starting after `last`.
template <typename IsTaken>
std::optional<uint32_t> Find_Free_Number(NumberRange range, uint32_t last, IsTaken isTaken) {
  uint32_t candidate = last;
  // Counted in 64 bits, since a range over all 32-bit numbers has 2^32 of them. For 10 to 12 and a
  // last number of 11, the tries are 12, 10 and 11; a range whose upper end lies below its lower
  // one gets none.
  for (int64_t left = int64_t{range.upper} - range.lower + 1; left > 0; --left) {
    const bool wraps = candidate < range.lower || candidate >= range.upper;
    candidate = wraps ? range.lower : candidate + 1;
    if (!isTaken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

void FileMem::SetNumberRange() {
  usesServedRange_ = file_.IsPublished() && !file_.HasAttribute(StorageDef::kNotPublished);
}

uint32_t FileMem::NextRecordNumber() {
  const NumberRange range = usesServedRange_ ? Served_Range() : NumberRange{};
  // A last number outside the range starts at its lower end, which is then tried last: for 100 to
  // 200 the first candidate is 101.
  if (lastNumber_ < range.lower || lastNumber_ > range.upper) lastNumber_ = range.lower;
  const auto isTaken = [&](uint32_t number) { return number == 0 || numbers_.contains(number); };
  if (const auto number = Find_Free_Number(range, lastNumber_, isTaken))
    return lastNumber_ = *number;
  Report_Codes_Exhausted(file_.Name(), range);
  return 0;
}

void FileMem::GiveAutoNumber(size_t key) {
  const KeyDef& def = *indexes_[key].Key();
  const auto segment = std::ranges::find_if(def.segments, [](const KeySegment& candidate) {
    return (candidate.flags & KeySegment::kAutoNumber) != 0;
  });
  if (segment == def.segments.end()) return;
  const std::span<char> field = buffer_.subspan(segment->offset, segment->length);
  // Only a field of zero bytes is filled in; a number that the program has set stays.
  if (std::ranges::any_of(field, [](char byte) { return byte != 0; })) return;

  const size_t width = std::min(field.size(), sizeof(uint32_t));
  const auto write = [&](uint32_t number) { std::memcpy(field.data(), &number, width); };
  // Each try is written into the buffer and the whole key is looked up, so a number may recur
  // where other segments differ. The accepted number is then already in place.
  const auto isTaken = [&](uint32_t number) {
    write(number);
    return indexes_[key].Equal(Key_Value_Of(def, BufferBytes())) != nullptr;
  };
  // A narrow field keeps only the low bytes, so no more candidates are tried than it has values.
  const NumberRange served = Served_Range();
  // Two bytes give 65535: with a lower end of 1000, candidates run from 1001 to at most 66535, and
  // no two of them share their low 16 bits.
  const uint64_t values = (uint64_t{1} << 8 * width) - 1;
  const auto upper = static_cast<uint32_t>(std::min<uint64_t>(served.upper, served.lower + values));
  const std::optional<uint32_t> number =
      served.lower < upper
          ? Find_Free_Number({served.lower + 1, upper}, lastAutoNumbers_[key], isTaken)
          : std::nullopt;
  if (number) {
    lastAutoNumbers_[key] = *number;
  } else {
    // The tries have left their last candidate in the field, so it is zeroed again.
    write(0);
    Report_Codes_Exhausted(file_.Name(), served);
  }
}

// Renumber may have given this number to another record meanwhile, whose entry must stay.
void FileMem::ForgetNumber(const MemRecord& record) {
  if (RecordByNumber(record.number) == &record) numbers_.erase(record.number);
}

// Does not check whether the number is taken: its entry passes to this record, and the former
// holder is no longer found by it.
void FileMem::Renumber(MemRecord& record, uint32_t number) {
  ForgetNumber(record);
  record.number = number;
  numbers_[number] = &record;
}

void FileMem::RenumberCurrent(uint32_t number) {
  if (current_ != nullptr) Renumber(*current_, number);
}

void FileMem::RenumberAll() {
  if (persistent_) return;
  std::unordered_map<uint32_t, uint32_t> newNumbers;
  for (uint32_t ordinal = 1; ordinal <= count_; ++ordinal) {
    const uint32_t number = NextRecordNumber();  // it may ask the user, and timers run meanwhile
    // Fetched only after the number is there, as the table may have changed meanwhile; null means
    // that it has shrunk.
    if (MemRecord* record = indexes_.front().Nth(ordinal)) {
      newNumbers[record->number] = number;
      Renumber(*record, number);
    }
  }
  current_ = indexes_.front().First();
  if (count_ > 0) file_.RecordsRenumbered([&](uint32_t old) { return newNumbers[old]; });
}

uint32_t FileMem::TableChecksum() const {
  std::vector<MemRecord*> records = indexes_.front().PrefixRange({});
  // Sorting by number makes the result independent of key order. Only numbers and ids are summed,
  // not the record bytes.
  std::ranges::sort(records, {}, &MemRecord::number);
  uint32_t checksum = Crc32_Text({});
  for (const MemRecord* record : records)
    checksum = Crc32_Update(ByteWriter().U32(record->number).U64(record->id).View(), checksum);
  return checksum;
}

}  // namespace kiv

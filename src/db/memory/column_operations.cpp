/*
 * Fills columns of an in-memory table in key order: running totals with averages, marks on groups
 * or alternate records, and consecutive numbers. Each operation checks its fields against the
 * record length, picks an index and walks the records under the set's prefix. A changed record is
 * indexed again, because the field may belong to a key. Totals and marks send notices during the
 * walk, so they go by record number and finally restore the current record; numbering sends one
 * notice at the end and can walk pointers.
 */
#include "db/memory/column_operations.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

using enum RuntimeError;

constexpr size_t kLongestField = 40;

// For sources A, A, B, GroupEnds gives the second mark, the first, the first: a record gets the
// first mark when the next one differs. Alternate starts with the first mark and switches at each
// place.
enum class MarkOption : int16_t { GroupEnds = 1, Alternate = 2 };

// Its notices can run program code that marks again.
bool demarcating = false;

// Later code cuts fields out of records without testing again, so each operation calls this first.
// A length of 40 passes and 41 does not; a field may end exactly at the end of the record.
RuntimeError Check_Fields(const FileMem& table, std::initializer_list<const ItemDesc*> fields) {
  for (const ItemDesc* field : fields) {
    if (field->length > kLongestField) return ItemTooLong;
    if (field->offset + field->length > table.RecordLength()) return WrongFileKind;
  }
  return None;
}

// Without a set, or with a set that has no key, index 1 is used. Callers must handle a null
// result.
const MemIndex* Index_Of(const FileMem& table, const KeySet* set) {
  return table.Index(set != nullptr && set->key != nullptr ? set->key->number : 1);
}

std::vector<MemRecord*> Records_Of(const MemIndex& index, const KeySet* set) {
  return index.PrefixRange(set != nullptr ? set->prefix : std::string_view());
}

// For a walk that sends notices, after which a record may be gone.
std::vector<uint32_t> Numbers_Of(const std::vector<MemRecord*>& records) {
  std::vector<uint32_t> numbers(records.size());
  std::ranges::transform(records, numbers.begin(), &MemRecord::number);
  return numbers;
}

std::string_view Field_Of(const MemRecord& record, const ItemDesc& field) {
  return record.Bytes().substr(field.offset, field.length);
}

// Cuts or fills with zeros. False when the field held those bytes already.
bool Overwrite(MemRecord& record, const ItemDesc& field, std::string bytes) {
  bytes.resize(field.length);
  // Reporting no change lets callers skip the reindexing and the notice.
  if (Field_Of(record, field) == bytes) return false;
  const std::span<char> place = record.MutableBytes().subspan(field.offset);
  std::ranges::copy(bytes.substr(0, place.size()), place.data());
  return true;
}

// Makes the record current before notifying, which moves the table's position. Callers therefore
// save the position first and end with Return_To.
void Announce(FileMem& table, MemRecord* record, RecordChangeOp operation) {
  if (!table.MoveTo(record)) return;
  table.LoadCurrent();
  table.Notify(operation);
}

void Return_To(FileMem& table, const std::optional<SavedCurrent>& saved) {
  table.RestoreCurrent(saved);
  table.LoadCurrent();
}

// The sign may stand apart from the digits. A blank field is 0.
std::optional<double> Number_In(const MemRecord& record, const ItemDesc& field) {
  std::string text(Until_Nul(Field_Of(record, field)));
  const size_t sign = text.find('-');
  // Blanking the sign lets the digits be found after it: "-  12.50" gives -12.5.
  if (sign != std::string::npos) text[sign] = ' ';
  std::string_view digits = Skip_Blanks(text);
  if (digits.empty()) return 0;
  if (digits.starts_with('+')) digits.remove_prefix(1);

  double number = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number);
  // The whole remaining text must be a number, so "12x" fails, and so do infinities and NaN.
  if (error != std::errc() || end != digits.end() || !std::isfinite(number)) return std::nullopt;
  return sign != std::string::npos ? -number : number;
}

std::string Total_Text(double total, const ItemDesc& field) {
  // The number is set to the right in the field's width, without its sign, which then takes the
  // first place. With length 8 and 2 decimals, -12.5 becomes "-  12.50", a form that Number_In
  // reads back.
  std::string text = fmt::format("{:{}.{}f}", std::abs(total), field.length, int{field.decimals});
  if (total < 0) text.front() = '-';
  return text;
}

// Quantities 2, 0, 3 with amounts 10, 7, 20 give totals 2, blank, 5 and averages 5, blank, 6. The
// record with quantity 0 adds nothing, not even its amount.
class RunningTotals {
 public:
  explicit RunningTotals(const Accumulation& fields) : fields_(fields) {}

  // Whether the record changed; nothing when one of its sources is no number.
  std::optional<bool> Enter(MemRecord& record) {
    const std::optional<double> quantity = Number_In(record, fields_.quantity);
    if (!quantity) return std::nullopt;
    // Returns before the amount is read, so an unreadable amount is no error here.
    if (*quantity == 0) return Write(record, {}, {});
    const std::optional<double> amount = Number_In(record, fields_.amount);
    if (!amount) return std::nullopt;
    quantity_ += *quantity;
    amount_ += *amount;
    return Write(record, Total_Text(quantity_, fields_.runningQuantity),
                 Total_Text(quantity_ != 0 ? amount_ / quantity_ : 0, fields_.runningAverage));
  }

 private:
  bool Write(MemRecord& record, std::string total, std::string average) const {
    // Both fields must be written. Testing totalChanged first in the return would skip the average
    // whenever the total had changed.
    const bool totalChanged = Overwrite(record, fields_.runningQuantity, std::move(total));
    return Overwrite(record, fields_.runningAverage, std::move(average)) || totalChanged;
  }

  // Held by reference, so the Accumulation must outlive this object.
  const Accumulation& fields_;
  double quantity_ = 0;
  double amount_ = 0;
};

// Nothing when one of two numbers is none.
std::optional<bool> Same_Value(const MemRecord& a, const MemRecord& b, const ItemDesc& field) {
  // Binary fields are compared byte by byte, text up to its first NUL, and numeric text by value,
  // so "5" equals "5.0".
  if ((Field_Type_Class(field.type) & kClassBinary) != 0)
    return Field_Of(a, field) == Field_Of(b, field);
  if (!Has_Numeric_Class(field.type))
    return Until_Nul(Field_Of(a, field)) == Until_Nul(Field_Of(b, field));
  const std::optional<double> first = Number_In(a, field);
  const std::optional<double> second = Number_In(b, field);
  return first && second ? std::optional(*first == *second) : std::nullopt;
}

RuntimeError Mark_Records(FileMem& table, const Marking& marking,
                          const std::vector<uint32_t>& numbers) {
  for (size_t place = 0; place < numbers.size(); ++place) {
    MemRecord* record = table.RecordByNumber(numbers[place]);
    // A record removed by a listener is passed over, but its place still counts, so later records
    // keep their alternate marks.
    if (record == nullptr) continue;
    bool takesSecond = place % 2 != 0;
    if (MarkOption{marking.option} == MarkOption::GroupEnds) {
      const MemRecord* next =
          place + 1 < numbers.size() ? table.RecordByNumber(numbers[place + 1]) : nullptr;
      // With no next record the answer is a definite false, not an empty result: the last record
      // ends its group and gets the first mark.
      const std::optional<bool> same =
          next != nullptr ? Same_Value(*record, *next, marking.source) : false;
      if (!same) return AccumulateNotANumber;
      takesSecond = *same;
    }
    const std::string_view mark = takesSecond ? marking.secondMark : marking.firstMark;
    if (!Overwrite(*record, marking.target, std::string(mark))) continue;
    // Must come before the notice, so that listeners find the record under its new key.
    table.Reindex(*record);
    Announce(table, record, RecordChangeOp::Rewritten);
  }
  return None;
}

}  // namespace

// With a set, each changed record is announced as it is written. Without one, a single Accumulated
// notice follows for the last changed record.
RuntimeError Accumulate_Column(FileMem& table, const Accumulation& fields, const KeySet* set) {
  Trace(LogDetailFlags::Details, "Acumular en FileMem");
  RuntimeError error = Check_Fields(
      table, {&fields.quantity, &fields.runningQuantity, &fields.amount, &fields.runningAverage});
  if (Failed(error)) return error;
  const MemIndex* index = Index_Of(table, set);
  if (index == nullptr) return RecordNotFound;

  const std::optional<SavedCurrent> saved = table.CopyCurrent();
  RunningTotals totals(fields);
  MemRecord* lastChanged = nullptr;
  for (const uint32_t number : Numbers_Of(Records_Of(*index, set))) {
    MemRecord* record = table.RecordByNumber(number);
    // A record that has gone counts as unchanged, so the null pointer is not used below.
    const std::optional<bool> changed = record != nullptr ? totals.Enter(*record) : false;
    if (!changed) {
      // Stops the walk but undoes nothing: records before this one keep their new totals, and the
      // position is still restored.
      error = AccumulateNotANumber;
      break;
    }
    if (*changed) table.Reindex(*record);
    if (*changed && set != nullptr) Announce(table, record, RecordChangeOp::Rewritten);
    if (*changed && set == nullptr) lastChanged = record;
  }
  Announce(table, lastChanged, RecordChangeOp::Accumulated);
  Return_To(table, saved);
  return error;
}

RuntimeError Demarcate_Column(FileMem& table, const Marking& marking, const KeySet* set) {
  Trace(LogDetailFlags::Details, "Demarcar en FileMem");
  RuntimeError error = Check_Fields(table, {&marking.source, &marking.target});
  // An empty table, or a call made from a listener while marking is under way, returns success
  // without doing anything.
  if (Failed(error) || table.RecordCount() == 0 || demarcating) return error;
  const MemIndex* index = Index_Of(table, set);
  if (index == nullptr) return FileNotOpen;
  const std::vector<uint32_t> numbers = Numbers_Of(Records_Of(*index, set));
  if (numbers.empty()) return RecordNotFound;
  const MarkOption option{marking.option};
  if (option != MarkOption::GroupEnds && option != MarkOption::Alternate) {
    Trace(LogDetailFlags::Details, "{}", "Opcion no válida al Demarcar en FileMem"_ansi);
    return InvalidUnmarkOption;
  }

  const std::optional<SavedCurrent> saved = table.CopyCurrent();
  // Set only around the walk, after the last early return, so a refused call cannot leave it on.
  demarcating = true;
  error = Mark_Records(table, marking, numbers);
  demarcating = false;
  Return_To(table, saved);
  return error;
}

RuntimeError Number_Column(FileMem& table, const Numbering& numbering, const KeySet* set) {
  Trace(LogDetailFlags::Details, "Enumerar en FileMem");
  const RuntimeError error = Check_Fields(table, {&numbering.target});
  if (Failed(error) || table.RecordCount() == 0) return error;
  const MemIndex* index = Index_Of(table, set);
  if (index == nullptr) return FileNotOpen;
  if (set != nullptr && index->GreaterOrEqual(set->prefix) == nullptr) return RecordNotFound;

  // Counts in 16 bits: start 10 and step 5 give 10, 15, 20, and a step of 1 after 65535 gives 0.
  auto counter = static_cast<uint16_t>(numbering.start);
  for (MemRecord* record : Records_Of(*index, set)) {
    // The field may be part of a key, whose index must then follow it.
    if (Overwrite(*record, numbering.target, ByteWriter().U16(counter).Take()))
      table.Reindex(*record);
    // Advances even when the field already held the number, so numbering follows the place in the
    // index.
    counter = static_cast<uint16_t>(counter + numbering.step);
  }
  table.Notify(RecordChangeOp::Emptied);
  return None;
}

}  // namespace kiv

#include "qz/builtins/calculations/calc_data.h"

#include <algorithm>
#include <utility>

#include "qz/base/number_text.h"

namespace kiv {
namespace {

constexpr size_t kBestRow = 0;
constexpr size_t kAvailableRow = 1;
constexpr size_t kFirstThresholdRow = 2;
static_assert(kFirstThresholdRow + kMaxThresholds <= kMaxCalcRows);

}  // namespace

void GEN_CALC_DATA::Add(const CalcRecord& record) {
  const auto [known, isNew] = records_.try_emplace(record.number, record);
  if (!isNew) Exclude(std::exchange(known->second, record));
  Include(record);
}

bool GEN_CALC_DATA::Update(const CalcRecord& record) {
  const auto known = records_.find(record.number);
  if (known == records_.end()) return false;
  Exclude(std::exchange(known->second, record));
  Include(record);
  return true;
}

void GEN_CALC_DATA::Delete(uint32_t number) {
  if (const auto known = records_.extract(number)) Exclude(known.mapped());
}

void GEN_CALC_DATA::Renumber(uint32_t oldNumber, uint32_t newNumber) {
  auto known = records_.extract(oldNumber);
  if (!known) return;
  Delete(newNumber);
  known.key() = known.mapped().number = newNumber;
  records_.insert(std::move(known));
}

void GEN_CALC_DATA::Clear() {
  records_.clear();
  ExcludeAll();
}

bool GEN_CALC_DATA::SetRow(size_t index, const CalcResultRow& row) {
  CalcResultRow& old = results_[index];
  if (Nearly_Equal(old.price, row.price) && Nearly_Equal(old.amount, row.amount) &&
      (old.count == 0) == (row.count == 0)) {
    return false;
  }
  old = row;
  return true;
}

// --- Totals

void TOTAL_CALC_DATA::Include(const CalcRecord& record) {
  total_ += record.amount;
  ++count_;
}

void TOTAL_CALC_DATA::Exclude(const CalcRecord& record) {
  total_ = --count_ > 0 ? total_ - record.amount : 0;
}

void TOTAL_CALC_DATA::ExcludeAll() {
  total_ = 0;
  count_ = 0;
}

ChangedRows TOTAL_CALC_DATA::Compute() {
  return ChangedRows().set(0, SetRow(0, {0, static_cast<double>(total_), count_}));
}

// --- Books

TOB_CALC_DATA::TOB_CALC_DATA(BookOptions options)
    : options_(std::move(options)), levels_(Price_Level_Less{options_.descending}) {}

bool TOB_CALC_DATA::Price_Level_Less::operator()(double a, double b) const {
  return (descending ? a > b : a < b) && !Nearly_Equal(a, b);
}

void TOB_CALC_DATA::Include(const CalcRecord& record) {
  PriceLevel& level = levels_[record.price];
  ++level.count;
  if (record.isOwn) return;
  level.amount += record.amount;
  level.available += record.available;
}

void TOB_CALC_DATA::Exclude(const CalcRecord& record) {
  const auto found = levels_.find(record.price);
  if (found == levels_.end()) return;
  PriceLevel& level = found->second;
  if (--level.count <= 0) {
    levels_.erase(found);
  } else if (!record.isOwn) {
    level.amount -= record.amount;
    level.available -= record.available;
  }
}

ChangedRows TOB_CALC_DATA::Compute() {
  const CalcResults rows = CurrentRows();
  ChangedRows changed;
  for (size_t index = 0; index < rows.size(); ++index) changed[index] = SetRow(index, rows[index]);
  // An exact book shows no amount there, but whoever watches the row hears of every change.
  if (options_.exact && !levels_.empty() && !Is_Near_Zero(levels_.begin()->second.amount)) {
    changed.set(kBestRow);
  }
  return changed;
}

CalcResults TOB_CALC_DATA::CurrentRows() const {
  CalcResults rows{};
  if (levels_.empty()) return rows;
  const auto& [price, best] = *levels_.begin();
  rows[kBestRow] = {price, options_.exact ? 0 : static_cast<double>(best.amount), best.count};
  if (options_.exact) {
    FillExactAverages(rows);
    return rows;
  }
  rows[kAvailableRow] = {price, static_cast<double>(best.available)};
  std::ranges::transform(options_.thresholds, rows.begin() + kFirstThresholdRow,
                         [this](double threshold) { return AverageBeyondBest(threshold); });
  return rows;
}

// The price of as much of the threshold as the book holds, with the amount of all the levels that
// this reaches. Blank when the best level alone is enough.
CalcResultRow TOB_CALC_DATA::AverageBeyondBest(double threshold) const {
  auto level = levels_.begin();
  const auto atBest = static_cast<double>(level->second.available);
  if (Is_Near_Zero(threshold) || threshold <= atBest) return {};

  double filled = atBest;
  double reached = atBest;
  double value = atBest * level->first;
  for (++level; level != levels_.end() && reached <= threshold; ++level) {
    const auto available = static_cast<double>(level->second.available);
    const double taken = std::min(available, threshold - filled);
    reached += available;
    filled += taken;
    value += taken * level->first;
  }
  if (Is_Near_Zero(filled - atBest)) return {};
  return {value / filled, reached};
}

// One walk serves all the thresholds. Those that the book cannot fill stay blank.
void TOB_CALC_DATA::FillExactAverages(CalcResults& rows) const {
  auto level = levels_.begin();
  double filled = 0;
  double value = 0;
  for (size_t index = 0; index < options_.thresholds.size(); ++index) {
    const double threshold = options_.thresholds[index];
    if (Is_Near_Zero(threshold)) continue;
    for (; level != levels_.end(); ++level) {
      const auto available = static_cast<double>(level->second.available);
      if (filled + available >= threshold || Nearly_Equal(filled + available, threshold)) break;
      filled += available;
      value += available * level->first;
    }
    if (level == levels_.end()) return;
    rows[kFirstThresholdRow + index] = {((threshold - filled) * level->first + value) / threshold,
                                        threshold};
  }
}

}  // namespace kiv

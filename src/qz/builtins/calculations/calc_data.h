// Calculations that follow a set of records one change at a time. They know nothing of files.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace kiv {

struct CalcRecord {
  uint32_t number = 0;
  double price = 0;
  double amount = 0;
  double available = 0;
  bool isOwn = false;  // an order of the trader who looks at the book
};

struct CalcResultRow {
  double price = 0;
  double amount = 0;
  int count = 0;
};

inline constexpr size_t kMaxCalcRows = 8;
inline constexpr size_t kMaxThresholds = 5;

using CalcResults = std::array<CalcResultRow, kMaxCalcRows>;
using ChangedRows = std::bitset<kMaxCalcRows>;

class GEN_CALC_DATA {
 public:
  virtual ~GEN_CALC_DATA() = default;

  // Adds the record, or replaces the one of its number.
  void Add(const CalcRecord& record);
  // Replaces the record of its number. False, and nothing changes, when there is none.
  [[nodiscard]] bool Update(const CalcRecord& record);
  // These two ignore a number that is not known.
  void Delete(uint32_t number);
  void Renumber(uint32_t oldNumber, uint32_t newNumber);
  void Clear();

  // Brings the results up to date.
  virtual ChangedRows Compute() = 0;
  const CalcResults& Results() const { return results_; }

 protected:
  virtual void Include(const CalcRecord& record) = 0;
  virtual void Exclude(const CalcRecord& record) = 0;
  virtual void ExcludeAll() = 0;

  // False, and the row stays, when it differs by no more than rounding, or only in a count above 0.
  bool SetRow(size_t index, const CalcResultRow& row);

 private:
  std::unordered_map<uint32_t, CalcRecord> records_;
  CalcResults results_{};
};

// Row 0 holds the sum of the amounts and the number of records.
class TOTAL_CALC_DATA final : public GEN_CALC_DATA {
 public:
  ChangedRows Compute() override;

 private:
  void Include(const CalcRecord& record) override;
  void Exclude(const CalcRecord& record) override;
  void ExcludeAll() override;

  long double total_ = 0;
  int count_ = 0;
};

struct BookOptions {
  bool descending = false;
  bool exact = false;
  std::vector<double> thresholds;  // at most kMaxThresholds
};

// The top of a book by price level. Row 0 is the best price with its amount, row 1 with what is
// available of that, and each further row the average price of a threshold's amount.
class TOB_CALC_DATA final : public GEN_CALC_DATA {
 public:
  explicit TOB_CALC_DATA(BookOptions options);

  ChangedRows Compute() override;

 private:
  struct PriceLevel {
    long double amount = 0;
    long double available = 0;
    int count = 0;
  };

  // Best first. Prices that differ only by rounding are one level.
  struct Price_Level_Less {
    bool descending;
    bool operator()(double a, double b) const;
  };

  void Include(const CalcRecord& record) override;
  void Exclude(const CalcRecord& record) override;
  void ExcludeAll() override { levels_.clear(); }

  CalcResults CurrentRows() const;
  CalcResultRow AverageBeyondBest(double threshold) const;
  void FillExactAverages(CalcResults& rows) const;

  BookOptions options_;
  std::map<double, PriceLevel, Price_Level_Less> levels_;
};

}  // namespace kiv

// A data file of a report: Windows-1252, ';' between values, the column names in the first row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::repgen {

struct DataValue {
  std::string text;  // UTF-8
  // Numbers are written without quotes.
  bool quoted = false;
};

class DataSet {
 public:
  // Any bytes are a data set. Blank lines are skipped; rows may be short or long.
  explicit DataSet(std::string_view bytes);

  size_t RowCount() const { return rows_.size(); }
  // Without regard to case.
  std::optional<size_t> Column(std::string_view name) const;
  bool HasColumns() const { return !columns_.empty(); }
  // Empty outside the data.
  const DataValue& At(size_t row, size_t column) const;

 private:
  std::vector<DataValue> columns_;
  std::vector<std::vector<DataValue>> rows_;
};

}  // namespace kiv::repgen

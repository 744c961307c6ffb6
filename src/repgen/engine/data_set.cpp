#include "repgen/engine/data_set.h"

#include <algorithm>

#include "platform/code_page.h"

namespace kiv::repgen {
namespace {

std::string_view Take_Until(std::string_view& rest, std::string_view ends) {
  const std::string_view taken = rest.substr(0, rest.find_first_of(ends));
  rest.remove_prefix(taken.size());
  return taken;
}

bool Take(std::string_view& rest, char c) {
  const bool present = rest.starts_with(c);
  rest.remove_prefix(present);
  return present;
}

DataValue Take_Value(std::string_view& rest) {
  std::string text;
  const bool quoted = rest.starts_with('"');
  while (Take(rest, '"')) {
    text += Take_Until(rest, "\"");
    if (Take(rest, '"') && rest.starts_with('"')) text += '"';
  }
  text += Take_Until(rest, ";\r\n");
  return {To_Utf8(text), quoted};
}

}  // namespace

DataSet::DataSet(std::string_view bytes) {
  while (!bytes.empty()) {
    if (Take(bytes, '\r') || Take(bytes, '\n')) continue;
    std::vector<DataValue>& row = columns_.empty() ? columns_ : rows_.emplace_back();
    do {
      row.push_back(Take_Value(bytes));
    } while (Take(bytes, ';'));
  }
}

std::optional<size_t> DataSet::Column(std::string_view name) const {
  const auto found = std::ranges::find_if(columns_, [&](const DataValue& column) {
    return Equal_Ignoring_Case(From_Utf8(column.text), From_Utf8(name));
  });
  if (found == columns_.end()) return std::nullopt;
  return found - columns_.begin();
}

const DataValue& DataSet::At(size_t row, size_t column) const {
  static const DataValue kEmpty;
  return row < rows_.size() && column < rows_[row].size() ? rows_[row][column] : kEmpty;
}

}  // namespace kiv::repgen

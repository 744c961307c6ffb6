// A key as the columns of a table: its order, and the conditions that find rows by it.
//
// An empty field is NULL in the table, and NULL comes before every value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/record_types.h"
#include "db/sql/sql_base.h"

namespace kiv {

inline constexpr std::string_view kRowNumberColumn = "UniqueNumber";

enum class WalkDirection { Forwards, Backwards };

struct KeyColumn {
  const ItemDesc& field;
  std::string name;  // quoted
  size_t valueOffset;
  bool descending;
};

// That the column holds these bytes of its field. False for what is no value of its type.
std::string Equal_Condition(std::string_view column, const ItemDesc& field, std::string_view bytes);

class SqlKey {
 public:
  // Without a key, rows are in the order of their numbers.
  SqlKey(const StorageDef& file, const KeyDef* key);

  const std::vector<KeyColumn>& Columns() const { return columns_; }

  bool IsUnique() const { return unique_; }

  // For "ORDER BY": the key's columns, and the same with equal keys in the order of their numbers.
  std::string KeyOrder(WalkDirection direction) const;
  std::string Order(WalkDirection direction) const;

  // Values are the key's segments, joined, and may be partial.
  std::string BeginsWith(std::string_view value) const;
  std::string AtOrBeyond(std::string_view value, WalkDirection direction) const;
  // Each column holds the least value that begins with its part, or one of them the greatest.
  std::string LeastMatch(std::string_view table, std::string_view value) const;
  std::string GreatestMatch(std::string_view table, std::string_view value) const;

  // The rows after the one with that number, whose key columns `origin` holds.
  std::string Beyond(std::string_view table, uint32_t number, const SqlRow& origin,
                     WalkDirection direction) const;

 private:
  std::vector<std::string> ExtremeMatches(std::string_view extreme, std::string_view table,
                                          std::string_view value) const;

  std::vector<KeyColumn> columns_;
  bool unique_ = false;
};

}  // namespace kiv

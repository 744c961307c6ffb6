// The statements on one file's table (docs/sql-tables.md). False or nothing stands for a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/record_file.h"
#include "db/sql/sql_base.h"
#include "db/sql/sql_key.h"

namespace kiv {

// The value of a view's first column field; 0 when that is no number.
uint32_t Row_Number_In(const ViewDef& view, std::string_view record);
std::string Row_Number_Is(uint32_t number);

class SqlTable {
 public:
  // It is named as the file is now, without the folder and in lower case.
  explicit SqlTable(const RecordFile& file);

  const std::string& QuotedName() const { return quotedName_; }

  std::optional<bool> Exists() const;
  bool Create() const;
  bool Drop() const;
  bool Rename(std::string_view newName) const;

  // Answers the new row's number.
  std::optional<uint32_t> InsertRow(const ViewDef& view, std::string_view record) const;
  // Of the first row that meets the condition. They answer whether there was one.
  std::optional<bool> UpdateRow(const ViewDef& view, std::string_view record,
                                std::string_view condition) const;
  std::optional<bool> DeleteRow(std::string_view condition) const;

  std::optional<SqlResult> SelectAll() const;
  // Nothing also when no row meets the condition.
  std::optional<SqlRow> SelectFirst(std::string_view columns, std::string_view condition,
                                    std::string_view order = {},
                                    std::string_view failure = kSqlReadRecordFailed) const;
  std::optional<SqlRow> SelectFirstByKey(const SqlKey& key, std::string condition,
                                         WalkDirection direction) const;
  bool IsEmpty() const;  // false when that cannot be told

 private:
  struct Assignment {
    std::string column;
    std::string literal;  // empty for an empty field
  };

  std::optional<std::vector<Assignment>> Assignments(const ViewDef& view,
                                                     std::string_view record) const;
  std::string IndexDefinition(const KeyDef& key) const;

  const StorageDef& def_;
  std::string name_;
  std::string quotedName_;
};

}  // namespace kiv

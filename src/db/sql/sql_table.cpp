/*
 * Turns operations on one file's table into SQL text and sends it through the shared
 * Sql_Instance(). For a change, the record's bytes become column texts and then literals in
 * Assignments, which InsertRow and UpdateRow put into their statements. For a read, the caller
 * brings a condition and an order, and gets at most the first row. An object holds only names and
 * a reference to the file's definition, so it is cheap to make but must not outlive that
 * definition. Conditions go into the text as they are and must already be valid SQL.
 */
#include "db/sql/sql_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "db/sql/sql_columns.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The server indexes a blob column only when told how much of its start to use.
constexpr size_t kLongestIndexedPrefix = 255;

// A Linux server tells the cases apart.
std::string Table_Name(std::string_view fileName) {
  // Without a separator, npos + 1 wraps to 0 and the whole name is kept. Both "data\Orders" and
  // "Orders" give "orders".
  return Lower_Copy(fileName.substr(fileName.find_last_of("\\/") + 1));
}

bool Run(std::string_view statement) { return Sql_Instance().Execute(statement).has_value(); }

// Nothing means that the statement failed, false that no row met the condition. Callers that need
// a row to have been there must compare with true.
std::optional<bool> Run_On_One_Row(std::string_view statement, std::string_view condition) {
  const auto result =
      Sql_Instance().Execute(fmt::format("{} WHERE {} LIMIT 1", statement, condition));
  return result ? std::optional(result->matchedRows > 0) : std::nullopt;
}

}  // namespace

uint32_t Row_Number_In(const ViewDef& view, std::string_view record) {
  // Column_Fields(view).front() below needs at least one field.
  if (view.fields.empty()) return 0;
  const ItemDesc& field = *Column_Fields(view).front();
  const std::string text = Column_Text(field, Field_Bytes(field, record));
  // from_chars does not skip blanks itself. " 12" gives 12, while "abc" and a number too large for
  // 32 bits leave 0.
  const std::string_view digits = Skip_Blanks(text);
  uint32_t number = 0;
  std::from_chars(digits.begin(), digits.end(), number);
  return number;
}

std::string Row_Number_Is(uint32_t number) {
  return fmt::format("{} = {}", kRowNumberColumn, number);
}

// Members are initialized in the order of their declaration, so name_ must stay declared before
// quotedName_, which is made from it.
SqlTable::SqlTable(const RecordFile& file)
    : def_(file.Def()), name_(Table_Name(file.Name())), quotedName_(Quote_Name(name_)) {}

std::optional<bool> SqlTable::Exists() const {
  const std::optional<SqlResult> tables = Sql_Instance().Execute("SHOW TABLES");
  if (!tables) return std::nullopt;
  // The comparison is exact. It works because Create and Rename use the same lower-case form of
  // the name.
  return std::ranges::any_of(tables->rows, [&](const SqlRow& row) { return row.at(0) == name_; });
}

// The index is named after the table and the key's number, so key 2 of "orders" gets
// "orders_idx2". A key without duplicates becomes a UNIQUE index, on which SelectFirstByKey
// relies.
std::string SqlTable::IndexDefinition(const KeyDef& key) const {
  const SqlKey sqlKey(def_, &key);
  std::vector<std::string> columns;
  for (const KeyColumn& column : sqlKey.Columns()) {
    std::string& entry = columns.emplace_back(column.name);
    if (Is_Blob_Column(column.field)) entry += fmt::format("({})", kLongestIndexedPrefix);
    if (column.descending) entry += " DESC";
  }
  return fmt::format("{}INDEX {}({})", key.AllowsDuplicates() ? "" : "UNIQUE ",
                     Quote_Name(fmt::format("{}_idx{}", name_, key.number)),
                     fmt::join(columns, ","));
}

// One statement, so that a failure leaves no half-made table for the next open to find.
bool SqlTable::Create() const {
  // The columns come from the first view, so without one there is nothing to create.
  if (def_.views.empty()) return false;
  std::vector<std::string> parts = {
      fmt::format("{} INT UNSIGNED AUTO_INCREMENT NOT NULL PRIMARY KEY", kRowNumberColumn)};
  const std::vector<const ItemDesc*> fields = Column_Fields(def_.views.front());
  for (const ItemDesc* field : fields) {
    // The first field is the row number, already declared above as the primary key.
    if (field != fields.front())
      parts.push_back(Quote_Name(field->name) + ' ' + Column_Type(*field));
  }
  for (const KeyDef& key : def_.keys) parts.push_back(IndexDefinition(key));
  return Run(
      fmt::format("CREATE TABLE {}({})AUTO_INCREMENT=1", quotedName_, fmt::join(parts, ", ")));
}

bool SqlTable::Drop() const { return Run("DROP TABLE " + quotedName_); }

bool SqlTable::Rename(std::string_view newName) const {
  // This object keeps the old name, so later statements need an SqlTable made after the file
  // itself is renamed.
  return Run(fmt::format("ALTER TABLE {} RENAME {}", quotedName_, Quote_Name(Table_Name(newName))));
}

// The server numbers the rows, but a mirrored record that has a number keeps it.
std::optional<std::vector<SqlTable::Assignment>> SqlTable::Assignments(
    const ViewDef& view, std::string_view record) const {
  std::vector<Assignment> assignments;
  const std::vector<const ItemDesc*> fields = Column_Fields(view);
  for (const ItemDesc* field : fields) {
    const std::string text = Column_Text(*field, Field_Bytes(*field, record));
    // In a plain SQL file the first field is always left out, whatever the record holds. In
    // another kind, a record with number 42 is stored as row 42, and one with an empty number gets
    // its number from the server.
    if (field == fields.front() && (def_.kind == StorageKind::Sql || text.empty())) continue;
    // An empty text gives an empty literal and is no error. Only a text that does not convert
    // gives nothing, and that stops the whole statement.
    const std::optional<std::string> literal = text.empty() ? "" : Column_Literal(*field, text);
    if (!literal) {
      Trace(LogDetailFlags::Statements, "SQL field {} of {} is not a number", field->name, name_);
      return std::nullopt;
    }
    assignments.push_back({Quote_Name(field->name), *literal});
  }
  return assignments;
}

std::optional<uint32_t> SqlTable::InsertRow(const ViewDef& view, std::string_view record) const {
  const auto assignments = Assignments(view, record);
  if (!assignments) return std::nullopt;
  std::vector<std::string_view> columns;
  std::vector<std::string_view> literals;
  for (const auto& [column, literal] : *assignments) {
    // A column left out gets its default. With no columns at all the statement ends in "()
    // VALUES()", which the server takes as a row of defaults.
    if (literal.empty()) continue;
    columns.push_back(column);
    literals.push_back(literal);
  }
  const auto result =
      Sql_Instance().Execute(fmt::format("INSERT INTO {}({}) VALUES({})", quotedName_,
                                         fmt::join(columns, ","), fmt::join(literals, ",")));
  // The number column is INT UNSIGNED, so the server's wider id fits 32 bits.
  return result ? std::optional(static_cast<uint32_t>(result->insertId)) : std::nullopt;
}

std::optional<bool> SqlTable::UpdateRow(const ViewDef& view, std::string_view record,
                                        std::string_view condition) const {
  const auto assignments = Assignments(view, record);
  if (!assignments) return std::nullopt;
  std::vector<std::string> settings;
  // An emptied field must be written as NULL here, or the old value would stay. The row number
  // cannot become NULL this way, as Assignments drops it when it is empty.
  for (const auto& [column, literal] : *assignments)
    settings.push_back(column + '=' + (literal.empty() ? "NULL" : literal));
  return Run_On_One_Row(fmt::format("UPDATE {} SET {}", quotedName_, fmt::join(settings, ", ")),
                        condition);
}

std::optional<bool> SqlTable::DeleteRow(std::string_view condition) const {
  return Run_On_One_Row("DELETE FROM " + quotedName_, condition);
}

std::optional<SqlResult> SqlTable::SelectAll() const {
  return Sql_Instance().Execute("SELECT * FROM " + quotedName_, kSqlReadMemoryFailed);
}

// The condition may not be empty, since WHERE is always written; "TRUE" takes all rows.
std::optional<SqlRow> SqlTable::SelectFirst(std::string_view columns, std::string_view condition,
                                            std::string_view order,
                                            std::string_view failure) const {
  auto result = Sql_Instance().Execute(
      fmt::format("SELECT {} FROM {} WHERE {}{}{} LIMIT 1", columns, quotedName_, condition,
                  order.empty() ? "" : " ORDER BY ", order),
      failure);
  // A failure and a missing row look the same from here. A caller that must tell them apart
  // watches the failure counter of Sql_Instance().
  if (!result || result->rows.empty()) return std::nullopt;
  return std::move(result->rows.front());
}

// A server cannot take "key, number" order from a unique index, and would sort all the rows. There
// the number matters only among keys with an empty field, which the index does not hold to be
// equal.
std::optional<SqlRow> SqlTable::SelectFirstByKey(const SqlKey& key, std::string condition,
                                                 WalkDirection direction) const {
  // A unique key is first read in key order alone, and once more by number only if that row has an
  // empty key field.
  if (key.IsUnique()) {
    std::string columns = "*";
    // The key's columns are added again at the end of the row, where they can be tested for NULL
    // without knowing their places in the table.
    for (const KeyColumn& column : key.Columns()) columns += ", " + column.name;
    std::optional<SqlRow> row = SelectFirst(columns, condition, key.KeyOrder(direction));
    if (!row) return row;
    std::string emptyFields;
    // Walks the columns backwards because the values are taken off the row's end. For columns a
    // and b, b is tested first, then a, and the row is left with the table's own columns.
    for (auto column = key.Columns().rbegin(); column != key.Columns().rend(); ++column) {
      if (!row->back()) emptyFields += fmt::format(" AND {} IS NULL", column->name);
      row->pop_back();
    }
    // With no empty field the unique index admits only one row with this key, so no number has to
    // decide.
    if (emptyFields.empty()) return row;
    // If rows 4 and 9 share a = 1 and an empty b, the second read asks for "b IS NULL" and lets
    // the number choose between them. The parentheses keep an OR inside the condition from
    // escaping the added tests.
    condition = fmt::format("({}){}", condition, emptyFields);
  }
  return SelectFirst("*", condition, key.Order(direction));
}

bool SqlTable::IsEmpty() const {
  // One row is enough to decide, so the table is not counted.
  const auto result =
      Sql_Instance().Execute(fmt::format("SELECT 1 FROM {} LIMIT 1", quotedName_), kSqlCountFailed);
  return result && result->rows.empty();
}

}  // namespace kiv

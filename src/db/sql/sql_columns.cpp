/*
 * Translates between the fixed layout of a record and the columns of a table row. On the way out a
 * field's bytes become a text and that text a literal; on the way back Load_Row writes the texts
 * of a row into the record. Both ways rely on Column_Fields for which fields have a column and in
 * what order, so a table's columns must follow that order.
 */
#include "db/sql/sql_columns.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qz/base/text.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr size_t kLongestCharColumn = 255;
constexpr char kZeroByteMark = '^';

// Arrays, and the types that have no text form, are stored as their bytes.
bool Is_Stored_As_Bytes(const ItemDesc& field) {
  // A storage length that differs from the length of one element marks an array.
  return Item_Storage_Length(field) != field.length || field.type == ValueType::None ||
         field.type > ValueType::Time;
}

bool Is_Number(std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  // The whole text must be a number. The test for a finite value is needed because from_chars also
  // accepts "inf" and "nan", which are no SQL numbers.
  return error == std::errc() && end == text.end() && std::isfinite(number);
}

// A server writes large and small floating values with an exponent, which no field's text has.
void Load_Floating_Column(std::span<char> bytes, std::string_view text, ValueType type) {
  double number = 0;
  std::from_chars(text.begin(), text.end(), number);
  Store_Floating(bytes, number, type);
}

}  // namespace

std::vector<const ItemDesc*> Column_Fields(const ViewDef& view) {
  std::vector<const ItemDesc*> fields;
  for (const ItemDesc& field : view.fields) {
    // A group is dropped when the field after it starts at the same place: offsets 0, 4, 4, 8
    // leave the first, third and fourth field. Nested groups go one after another in the same way.
    if (!fields.empty() && fields.back()->offset == field.offset) fields.pop_back();
    fields.push_back(&field);
  }
  return fields;
}

bool Is_Blob_Column(const ItemDesc& field) {
  return Is_Stored_As_Bytes(field) || field.length > kLongestCharColumn;
}

std::string Column_Type(const ItemDesc& field) {
  if (Is_Blob_Column(field)) return "BLOB";
  switch (field.type) {
    case ValueType::Byte: return "TINYINT";
    case ValueType::UInt16: return "SMALLINT UNSIGNED";
    case ValueType::Int16: return "SMALLINT";
    case ValueType::UInt32: return "BIGINT UNSIGNED";
    case ValueType::Int32: return "BIGINT";
    case ValueType::Float: return "FLOAT";
    case ValueType::Double: return "DOUBLE";
    case ValueType::NumericText:
      // SQL counts the decimals within the precision, so 5 digits and 2 decimals give NUMERIC(7,
      // 2).
      return fmt::format("NUMERIC({}, {})", field.digits + field.decimals, int{field.decimals});
    default: return fmt::format("CHAR({})", field.length);
  }
}

std::string_view Field_Bytes(const ItemDesc& field, std::string_view record) {
  // substr throws for a start past the end, so the offset is limited to the record's size. A
  // record that is too short gives a short or empty part.
  return record.substr(std::min<size_t>(field.offset, record.size()), Item_Storage_Length(field));
}

std::string Column_Text(const ItemDesc& field, std::string_view bytes) {
  if (!Is_Stored_As_Bytes(field)) return Value_To_Text(bytes, field);
  std::string text(bytes);
  // The extra zero byte becomes a mark too, so this text is never empty and never taken for NULL.
  // The bytes A, 0, B are stored as "A^B^", and Load_Row cuts the surplus mark off again.
  text += '\0';
  std::ranges::replace(text, '\0', kZeroByteMark);
  return text;
}

std::optional<std::string> Column_Literal(const ItemDesc& field, std::string_view text) {
  if (Is_Stored_As_Bytes(field) || !Is_Numeric_Type(field.type)) return Sql_Instance().Quote(text);
  // A number goes into the statement without quotes, hence the check that follows. The plus sign
  // is removed because from_chars does not accept one.
  const std::string number = text.empty() ? "0" : Squeeze_Blanks(Skip_Char(text, '+'), true);
  return Is_Number(number) ? std::optional(number) : std::nullopt;
}

void Load_Row(const ViewDef& view, const SqlRow& row, std::span<char> record) {
  const std::vector<const ItemDesc*> fields = Column_Fields(view);
  for (size_t column = 0; column < std::min(fields.size(), row.size()); ++column) {
    const ItemDesc& field = *fields[column];
    // The record must reach to the end of every field that is loaded, as subspan does not check.
    const std::span<char> bytes = record.subspan(field.offset, Item_Storage_Length(field));
    const std::string_view text = row[column] ? *row[column] : std::string_view();
    // Cleared before anything is stored, so a NULL or empty column leaves zero bytes and no
    // remains of the previous record.
    std::ranges::fill(bytes, '\0');
    if (text.empty()) continue;
    if (Is_Stored_As_Bytes(field)) {
      std::ranges::replace_copy(text.substr(0, bytes.size()), bytes.begin(), kZeroByteMark, '\0');
    } else if (field.type == ValueType::Float || field.type == ValueType::Double) {
      Load_Floating_Column(bytes, text, field.type);
    } else {
      Text_To_Value(bytes, text, field);
    }
  }
}

}  // namespace kiv

// How the fields of a view map onto the columns of a table, and their values onto SQL.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/sql/sql_base.h"
#include "qz/program/file_def.h"

namespace kiv {

// The fields that have a column, in column order. The first stands for the row's number. A field
// that starts where the next one does is a group, and has none.
std::vector<const ItemDesc*> Column_Fields(const ViewDef& view);

std::string Column_Type(const ItemDesc& field);
bool Is_Blob_Column(const ItemDesc& field);

std::string_view Field_Bytes(const ItemDesc& field, std::string_view record);

// What the column holds for these bytes, unquoted. An empty text stands for NULL.
std::string Column_Text(const ItemDesc& field, std::string_view bytes);

// That text as a literal. Nothing when a numeric field does not hold a number.
std::optional<std::string> Column_Literal(const ItemDesc& field, std::string_view text);

// Fills the view's fields from a whole row, as far as its columns go.
void Load_Row(const ViewDef& view, const SqlRow& row, std::span<char> record);

}  // namespace kiv

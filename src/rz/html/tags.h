// The tags of each kind of report object. `name` is the element's, "_" and its number, or empty for
// one that is not registered. Program data is escaped; the program's literal texts are not.
#pragma once

#include "rz/html/html_page.h"

namespace kiv::rz {

std::string Page_Opening(const ObjectDef& report, const TextStyle& style, std::string_view name);
Switch Area_Tags(const ObjectDef& area, const TextStyle& style);
Switch Table_Tags(const ObjectDef& block, const TextStyle& style);
inline Switch Row_Tags() { return {"<TR>\r\n", "</TR>\r\n"}; }

CellContent Header_Cell(const ObjectDef& item, const TextStyle& style);
CellContent Data_Cell(const ObjectDef& item, const TextStyle& style, std::string_view name);
// An item outside any table.
CellContent Free_Item(const ObjectDef& item, const TextStyle& style, std::string_view name,
                      int radioGroup);

}  // namespace kiv::rz

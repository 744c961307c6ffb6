// Reads the entries of a field's list by the item's flags, for its combo or for its spin.
#pragma once

#include "kiv/controls/list/list_source.h"
#include "kiv/controls/list/list_values.h"
#include "kiv/controls/picture_edit/pic_edit.h"
#include "qz/program/object_item.h"

namespace kiv {

enum class ListUse { Combo, Spin };

// A combo's texts end up in Windows-1252.
ListValuesPtr Make_List_Values(std::vector<ListItem> produced, const ObjectItem& item,
                               const EditOptions& edit, ListUse use);

// Whether the edit takes numbers, dates or times, whose values are ordered as numbers.
bool Has_Numeric_Picture(const EditOptions& edit);

}  // namespace kiv

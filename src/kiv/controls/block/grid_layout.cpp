// Stored column layouts: the two XML texts, and their merge with the present definition.

#include "kiv/controls/block/grid_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <pugixml.hpp>

#include "qz/values/text_scan.h"

namespace kiv {
namespace {

constexpr std::string_view kDeclaration = "<?xml version='1.0'?>";
constexpr std::string_view kFieldsElement = "Fields";
constexpr std::string_view kFieldElement = "Field";

// As stored texts hold numbers: blanks and a sign may lead, reading stops at the first non-digit,
// and no digits give 0.
int Leading_Int(std::string_view text) {
  // The sign is put back after the clamp, so 3000000000 gives 2147483647 and the same with a minus
  // gives -2147483647. Digits too many for 64 bits leave the 0.
  const char sign = scan::Take_Sign(text);
  const std::string_view digits = scan::Take_Digits(text);
  int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
  return static_cast<int>(sign == '-' ? -value : value);
}

// Values are quoted with apostrophes, so these three are all that could end one early or start
// markup. Everything else, Windows-1252 bytes included, is kept as it is.
std::string Escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Caption, state and `movable` are not stored; after loading they come from the definition,
// through MergeColumn.
void Append_Field(std::string& text, const GridColumn& column) {
  fmt::format_to(std::back_inserter(text),
                 "<Field  name='{}' width='{}' color='{}' segment='{}' position='{}' "
                 "select_default='{}' hor_alignment='{}' ver_alignment='{}' col_segment='{}'> "
                 "</Field>",
                 Escaped(column.name), column.width, Escaped(column.color), column.segment,
                 column.position, column.select_default ? 1 : 0, column.hor_alignment,
                 column.ver_alignment, column.col_segment ? 1 : 0);
}

// An attribute that is missing reads as empty text, hence as 0 or false. `select_default` must be
// exactly "1", while any number but 0 sets `col_segment`.
GridColumn Read_Field(const pugi::xml_node& node) {
  auto text = [&](const char* name) -> std::string_view { return node.attribute(name).value(); };
  return {.name = std::string(text("name")),
          .width = Leading_Int(text("width")),
          .color = std::string(text("color")),
          .segment = Leading_Int(text("segment")),
          .position = Leading_Int(text("position")),
          .select_default = text("select_default") == "1",
          .hor_alignment = Leading_Int(text("hor_alignment")),
          .ver_alignment = Leading_Int(text("ver_alignment")),
          .col_segment = Leading_Int(text("col_segment")) != 0};
}

// Visits nodes in order; the first "Fields" is entered, and ends the walk.
bool Read_Fields(const pugi::xml_node& first, GridColumns& into) {
  for (pugi::xml_node node = first; node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = node.name();
    if (name == kFieldsElement) {
      Read_Fields(node.first_child(), into);
      return true;
    }
    if (name == kFieldElement) into.push_back(Read_Field(node));
  }
  return false;
}

const GridColumn* Find_In_List(const GridColumns& list, std::string_view name) {
  const auto found = std::ranges::find(list, name, &GridColumn::name);
  return found == list.end() ? nullptr : &*found;
}

bool Shown_By_Default(const GridColumn& column) {
  return column.state != ColumnState::Hidden && column.IsShownByDefault();
}

}  // namespace

std::string Compose_Layout_Text(const GridColumns& columns) {
  std::string text = fmt::format("{}<Fields version='{}'>", kDeclaration, kLayoutVersion);
  for (const GridColumn& column : columns) Append_Field(text, column);
  text += "</Fields>";
  return text;
}

// Empty text gives an empty layout with no version, and only text that does not parse gives
// nothing. Restore treats the two differently.
std::optional<StoredLayout> Parse_Layout_Text(std::string_view text) {
  StoredLayout layout;
  if (text.empty()) return layout;
  pugi::xml_document document;
  // The bytes are Windows-1252; read as UTF-8 they pass through unchanged.
  const pugi::xml_parse_result parsed = document.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) return std::nullopt;
  for (const pugi::xml_node node : document.children()) {
    if (node.type() != pugi::node_element) continue;
    // The version is the first attribute, whatever its name, and is taken only if the first
    // element is "Fields".
    if (std::string_view(node.name()) == kFieldsElement)
      layout.version = node.first_attribute().value();
    break;
  }
  Read_Fields(document.first_child(), layout.columns);
  return layout;
}

// Keeps references to the caller's two lists, which must outlive this object. The selection is
// changed in place.
GridLayout::GridLayout(GridColumns& definition, GridColumns& selection, int mode)
    : definition_(definition), selection_(selection), mode_(mode) {}

std::optional<StoredLayout> GridLayout::Load(std::string_view storageName,
                                             BloqueSetting kind) const {
  // A value that was never stored reads as empty, which is no failure.
  return Parse_Layout_Text(Registry_Read_Bloque_Setting(storageName, kind).value_or(""));
}

// Turns the stored selection into the present one. Text that cannot be read or has another version
// gives the default columns; otherwise the stored columns are merged with the definition and new
// ones added. True means that the layout was readable and the mode is 0.
bool GridLayout::Restore(std::string_view storageName) {
  std::optional<StoredLayout> selection = Load(storageName, BloqueSetting::Select);
  if (!selection) {
    SelectDefaultColumns(selection_);
    return false;
  }
  if (selection->version != kLayoutVersion) {
    SelectDefaultColumns(selection_);
  } else {
    storedSelection_ = std::move(selection->columns);
    if (std::optional<StoredLayout> base = Load(storageName, BloqueSetting::Base)) {
      storedBase_ = std::move(base->columns);
    } else {
      // With an unreadable base the present definition stands in for it, so no width counts as
      // changed by the designer and no optional column as new in mode 0.
      storedBase_ = definition_;
      changed_ = true;
    }
    // The merge fills the selection that the next step searches and inserts into, so the two
    // cannot change places.
    MergeSelection();
    AddNewColumns();
  }
  if (changed_) {
    // The definition becomes the base against which the next Restore finds the designer's changes.
    Save(definition_, storageName, BloqueSetting::Base);
    Save(selection_, storageName, BloqueSetting::Select);
  }
  return mode_ == 0;
}

RuntimeError GridLayout::Save(const GridColumns& columns, std::string_view storageName,
                              BloqueSetting kind) const {
  // Anything but Base is written as the selection.
  const BloqueSetting stored = kind == BloqueSetting::Base ? kind : BloqueSetting::Select;
  return Registry_Write_Bloque_Setting(storageName, Compose_Layout_Text(columns), stored);
}

// Keeps the user's order. Columns gone from the definition are dropped and cause a save; hidden
// ones and second entries of the same name are passed over.
void GridLayout::MergeSelection() {
  selection_.clear();
  for (const GridColumn& stored : storedSelection_) {
    const GridColumn* designed = Find_In_List(definition_, stored.name);
    if (!designed) {
      changed_ = true;
      continue;
    }
    if (designed->state == ColumnState::Hidden || Find_In_List(selection_, stored.name)) continue;
    selection_.push_back(MergeColumn(stored, *designed));
  }
}

// Starts from the design, so whatever is not copied here follows it. With a base width of 100, a
// designed 120 and a stored 90, mode 0 gives 110. In other modes the designed width stands, and a
// column that the base lacks is taken as designed.
GridColumn GridLayout::MergeColumn(const GridColumn& stored, const GridColumn& designed) const {
  GridColumn merged = designed;
  const GridColumn* base = Find_In_List(storedBase_, designed.name);
  if (!base) return merged;
  merged.color = stored.color;
  merged.hor_alignment = stored.hor_alignment;
  merged.ver_alignment = stored.ver_alignment;
  // A designer's change of the width is added to the user's.
  if (mode_ == 0)
    merged.width =
        base->width == designed.width ? stored.width : stored.width + designed.width - base->width;
  return merged;
}

void GridLayout::AddNewColumns() {
  for (const GridColumn& designed : definition_) {
    // In mode 0 a column that is not Fixed is new only if the base lacks it, so one the user has
    // taken out stays out. A Fixed column, or any column in the other modes, is looked for in the
    // selection itself.
    const bool inSelection = mode_ != 0 || designed.state == ColumnState::Fixed;
    if (Find_In_List(inSelection ? selection_ : storedBase_, designed.name)) continue;
    if (designed.select_default && designed.state != ColumnState::Hidden) {
      // Beside the shown column nearest in the definition; of equal distances the first.
      int best = static_cast<int>(definition_.size());
      // For position 5 and shown columns at 2, 4 and 6, the differences are 3, 1 and -1. The
      // column at 4 wins, as 6 is no nearer, and the new one goes after it because its own
      // position is higher; with a negative difference it would go before.
      std::optional<size_t> index;
      for (size_t i = 0; i < selection_.size(); ++i) {
        const int difference = designed.position - selection_[i].position;
        if (std::abs(difference) < best) {
          best = std::abs(difference);
          index = difference >= 0 ? i + 1 : i;
        }
      }
      // Without a neighbour, as in an empty selection, the column goes to the end.
      const size_t at = std::min(index.value_or(selection_.size()), selection_.size());
      selection_.insert(selection_.begin() + static_cast<ptrdiff_t>(at), designed);
    }
    // Set also for a column that is not inserted, so that the base is stored with it and it no
    // longer counts as new where the base decides.
    changed_ = true;
  }
}

// `list` may be the selection itself but not the definition, which is read after the clearing.
void GridLayout::SelectDefaultColumns(GridColumns& list) const {
  list.clear();
  std::ranges::copy_if(definition_, std::back_inserter(list), Shown_By_Default);
}

void GridLayout::SelectAllColumns(GridColumns& list) const {
  list.clear();
  std::ranges::copy_if(definition_, std::back_inserter(list), [](const GridColumn& column) {
    return column.state == ColumnState::Optional || column.state == ColumnState::Fixed;
  });
}

// Gives the default columns in the order of the definition, with the user's settings where the
// column is shown. `list` must not be the selection, which is searched after `list` has been
// cleared.
void GridLayout::SelectSavedColumns(GridColumns& list) const {
  list.clear();
  for (const GridColumn& designed : definition_) {
    if (!Shown_By_Default(designed)) continue;
    const GridColumn* shown = Find_In_List(selection_, designed.name);
    list.push_back(shown ? *shown : designed);
  }
}

// Counts only columns that the user would have to add, not optional ones already shown by default.
bool GridLayout::HasOptionalColumns(const GridColumns& list) {
  return std::ranges::any_of(list, [](const GridColumn& column) {
    return column.state == ColumnState::Optional && !column.select_default;
  });
}

}  // namespace kiv

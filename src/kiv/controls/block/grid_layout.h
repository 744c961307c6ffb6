// The column layout of one record block: which columns the user shows, in which order and how wide,
// kept per user in the settings store and merged with the definition at each start.
//
// Two texts are stored under the block's storage name: the definition as it was when last stored
// (the base) and the user's selection. Merging both with the present definition keeps the
// designer's changes (columns added or dropped, widths changed) and the user's (order, widths,
// colours, alignments, optional columns shown). GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kiv/controls/block/grid_column.h"
#include "qz/base/runtime_error.h"
#include "qz/interpreter/registry_settings.h"

namespace kiv {

// A stored text: its version, and the columns with the nine fields it stores.
struct StoredLayout {
  std::string version;
  GridColumns columns;
};

inline constexpr std::string_view kLayoutVersion = "1.5";

// One line of XML; '&', '<' and ''' in values are escaped, all other bytes stay as given.
std::string Compose_Layout_Text(const GridColumns& columns);
// Empty for an empty text, which is no failure; nullopt when the text is no layout.
std::optional<StoredLayout> Parse_Layout_Text(std::string_view text);

class GridLayout {
 public:
  // Both lists belong to the block and outlive the layout. Mode 0 carries the user's widths over
  // changes of the design; any other keeps the design's widths and puts every default column back.
  GridLayout(GridColumns& definition, GridColumns& selection, int mode);

  // Fills the selection from what is stored under the name, storing the merged layout again when
  // it differs. True in mode 0 when a layout could be read.
  bool Restore(std::string_view storageName);
  RuntimeError Save(const GridColumns& columns, std::string_view storageName,
                    BloqueSetting kind) const;

  void SelectDefaultColumns(GridColumns& list) const;
  void SelectAllColumns(GridColumns& list) const;
  // The default columns, with the user's width, colour and alignments where the user shows them.
  void SelectSavedColumns(GridColumns& list) const;
  // An optional column that is not shown by default is shown.
  static bool HasOptionalColumns(const GridColumns& list);

  bool Changed() const { return changed_; }

 private:
  std::optional<StoredLayout> Load(std::string_view storageName, BloqueSetting kind) const;
  void MergeSelection();
  GridColumn MergeColumn(const GridColumn& stored, const GridColumn& designed) const;
  void AddNewColumns();

  GridColumns& definition_;
  GridColumns& selection_;
  int mode_ = 0;
  bool changed_ = false;
  GridColumns storedBase_;
  GridColumns storedSelection_;
};

}  // namespace kiv

// Turns the items of a block's definition into cells, for whatever record is current. Loading runs
// program code.
#pragma once

#include <map>

#include "kiv/grid/grid_pictures.h"
#include "kiv/grid/model/cell.h"
#include "kiv/look/colour_requests.h"
#include "kiv/look/colour_scheme.h"
#include "qz/program/object_def.h"

namespace kiv {

// The pictures of one block: the user library's, else the grid's own.
class BlockImages {
 public:
  // Null when the library has none.
  GridImage GetImage(const std::string& name);
  // With the hover picture, whose name has an "H" added.
  GridImages GetPair(const std::string& name, GridPicture fallback);
  // Also with "F" and "FH" added, for a highlighted cell.
  GridImages GetAll(const std::string& name);
  void ClearImageCache() { images_.clear(); }

 private:
  std::map<std::string, GridImage> images_;
};

GridPen Pen_Of(const LineAttribute& line);
// The cursor passes the operand. No pen when it fails, or there is none.
GridPen Read_Pen(CodeCursor& code);
GridPen Eval_Pen(const CodeRef& expression);

// 0 for a mode that gives none.
CellAlignment Horizontal_Alignment(int mode);
double Cell_Text_To_Number(std::string_view text);

class CellLoader {
 public:
  BlockImages& Images() { return images_; }
  void SetColourTable(const ColourTable* table) { colours_ = table; }
  void AddColumn(ObjectPtr item, CellAlignment alignment, bool summed);

  StoredCell LoadCell(int column);
  // What the item says of its look, wherever it stands. `element` is that of the colour scheme.
  CellLook LookOf(const ObjectDef& item, int element);

 private:
  struct Column {
    ObjectPtr item;
    CellAlignment alignment = 0;
    bool summed = false;
    std::vector<std::shared_ptr<const CellLook>> recentLooks;
  };

  static std::shared_ptr<const CellLook> Share(Column& column, CellLook look);

  BlockImages images_;
  const ColourTable* colours_ = nullptr;
  std::vector<Column> columns_;
};

}  // namespace kiv

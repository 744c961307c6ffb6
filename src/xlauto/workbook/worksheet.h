// One sheet of a workbook in memory. Texts are Windows-1252. Refusals throw AutomationError.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rz/export_queue/format/cell_address.h"
#include "xlauto/workbook/automation_error.h"
#include "xlauto/workbook/style.h"

namespace kiv::xlauto {

inline constexpr int kSheetRows = 1'048'576;
inline constexpr int kSheetColumns = 16'384;

struct SheetContent {
  struct Cell {
    // A value gets its type when it is saved, since its format may come after it.
    std::string text;
    bool isFormula = false;
    Settings settings;
  };
  struct Row {
    std::map<int, Cell> cells;
    Settings settings;
    std::optional<int> height;  // in points
  };
  struct Column {
    Settings settings;
    std::optional<int> width;  // in characters
  };
  struct Picture {
    SheetCell anchor;
    std::string bytes;
  };

  std::map<int, Row> rows;
  std::map<int, Column> columns;
  Settings settings;
  std::vector<SheetArea> merges;  // no two overlap
  std::vector<Picture> pictures;
  std::vector<std::string> texts;  // font names and number formats, as they were given
};

// Some cells, or the whole rows, columns or sheet that they lie in.
struct Range {
  enum class Extent { Cells, Rows, Columns, Sheet };

  SheetArea area;
  Extent extent = Extent::Cells;

  Range EntireRow() const { return {area, Extent::Rows}; }
  Range EntireColumn() const { return {area, Extent::Columns}; }
};

class Worksheet {
 public:
  const std::string& Name() const { return name_; }
  const SheetContent& Content() const { return content_; }

  static Range RangeAt(std::string_view address);
  static Range Cells() { return {{{1, 1}, {1, 1}}, Range::Extent::Sheet}; }

  // Into every cell of the range's area.
  void SetValue(const Range& range, std::string_view text);
  void SetFormula(const Range& range, std::string_view formula);

  void Set(const Range& range, Property property, int32_t value);
  void Set(const Range& range, Property property, std::string_view text);
  Style StyleAt(SheetCell cell) const;

  void SetColumnWidth(const Range& range, int characters);
  void SetRowHeight(const Range& range, int points);
  // Earlier merges that it touches become part of it.
  void Merge(const Range& range);

  // At its own size, with its top left corner on that of the range. The file is read at once.
  void AddPicture(std::string_view programPath, const Range& range);

 private:
  friend class Workbook;

  template <typename Change>
  void ForEachCell(const SheetArea& area, const Change& change);

  std::string name_;
  bool hasDefaultName_ = true;
  SheetContent content_;
  std::map<std::string, int32_t, std::less<>> textNumbers_;
  uint32_t moment_ = 0;
};

}  // namespace kiv::xlauto

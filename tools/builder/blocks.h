// Record blocks in a few lines.
//
//   auto table = Table(form, orders, 2, 2, 12, 60);
//   table.Column("Cliente", orders["cliente"], 20);
//   Summed(table.Column("Monto", orders["monto"], 12), total);
//   table.OrderedBy({{-2}, {1}});
//
// Columns count from 1 over all segments; where they sort, a negative one descends.
#pragma once

#include "builder/forms.h"

namespace kiv::builder {

// One of the orders that the user can choose by a column's heading. The first is in force.
struct TableOrder {
  int column = 1;
  std::vector<int> keys{};  // none: the column itself
  int typeAheadColumn = 0;
};
inline constexpr int kOrderOfArrival = 127;  // as a key

enum class Merging { Ascending = 1, Descending = 2 };
enum class Groups { Collapsed = 1, Expanded = 2 };

class TableHandle : public FormHandle {
 public:
  explicit TableHandle(const ObjectHandle& block) : FormHandle(block) {}

  // Widths are in cells. The heading is also the column's name in stored layouts.
  ObjectHandle Column(std::string_view heading, const Expr& value, int width) const;
  ObjectHandle EditableColumn(std::string_view heading, const Expr& field, int width) const;
  // A further source of records, for the columns that are added to it.
  TableHandle Beside(const ViewHandle& view) const;

  // Fill these with BandCell.
  FormHandle Title(int rows = 1) const;
  FormHandle Footer(int rows = 1) const;

  TableHandle OrderedBy(const std::vector<TableOrder>& orders) const;
  // On the table, and on each source beside it.
  TableHandle MergedBy(const Exprs& key, Merging merging = Merging::Ascending) const;
  TableHandle Striped(int evenColour, int oddColour) const;
  // Redisplays do not move the cursor to the file's current record.
  TableHandle KeepsCurrentRow() const;
  // Every redisplay reads the records again, as those that other programs write tell it nothing.
  TableHandle ReloadsOnRedisplay() const;
  // Several of them, or none.
  TableHandle SelectsWholeRows() const;
  // What the button above the scroll bar does: 0 the column chooser, 1 nothing, 2 switch between
  // the default columns and all of them.
  TableHandle ChoosesColumns(int mode) const;
};

// The chooser offers the column, which is not shown by default.
ObjectHandle Offered(const ObjectHandle& column);
// It is always shown.
ObjectHandle AlwaysShown(const ObjectHandle& column);

// With a scroll bar.
TableHandle Table(const FormHandle& form, const ViewHandle& view, int row, int column, int height,
                  int width, std::string_view name = "tabla");

// `row` is the lowest of those that it spans.
ObjectHandle BandCell(const FormHandle& band, int row, int column, const Expr& value,
                      int columns = 1, int rows = 1);

// The variable holds the column's sum, or its number of records; `changed` runs when that changes.
ObjectHandle Summed(const ObjectHandle& column, const Expr& variable, const Body& changed = {});
ObjectHandle Counted(const ObjectHandle& column, const Expr& variable, const Body& changed = {});
// Its cells take the colour for a moment when their text changes.
ObjectHandle Flashing(const ObjectHandle& column, Operands colour);
// In a merged table, it opens and closes the groups of that level, from 1 to 3.
ObjectHandle Grouping(const ObjectHandle& column, int level, Groups start = Groups::Expanded,
                      const std::optional<Expr>& stateVariable = {});

// ORDENAR
void Sort(Code& code, const ObjectHandle& table, const std::vector<TableOrder>& orders);

}  // namespace kiv::builder

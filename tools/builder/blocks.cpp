/*
 * Builds record blocks by setting attributes and flags on the objects that the form builder
 * creates. Table makes the block and binds it to a view, and its columns, bands and nested sources
 * are then added as parts of it. Functions such as Summed or Grouping take a finished column,
 * change it in place and return it, so calls can be nested. Orders, totals and merge keys are
 * packed into byte strings, whose layouts are fixed by the helpers here.
 */
#include "builder/blocks.h"

#include "builder/fields.h"
#include "builder/styles.h"
#include "kiv/controls/block/block_flags.h"
#include "platform/code_page.h"

namespace kiv::builder {
namespace {

using namespace block_flags;

// Ends the keys of one order. A key of -128 would give the same byte, so it cannot be used.
constexpr char kEndOfKeys = '\x80';

// Each order is its column, its keys, an optional '{' with the type-ahead column, and the end
// mark; a zero byte closes the list. The orders {{-2}, {1}} give FE FE 80 01 01 80 00, as an order
// without keys repeats its column as the key.
std::string Order_Bytes(const std::vector<TableOrder>& orders) {
  std::string bytes;
  for (const TableOrder& order : orders) {
    bytes += static_cast<char>(order.column);
    for (int key : order.keys.empty() ? std::vector{order.column} : order.keys) {
      bytes += static_cast<char>(key);
    }
    if (order.typeAheadColumn != 0) bytes += {'{', static_cast<char>(order.typeAheadColumn)};
    bytes += kEndOfKeys;
  }
  return bytes + '\0';
}

ObjectHandle As_Column(const TableHandle& table, const ObjectHandle& column,
                       std::string_view heading, int width) {
  // Columns are all placed at 1, 1 of the table and given just their width. The font group is
  // taken from the table as it stands at this moment.
  column.At(1, 1, 0, width).Attr().columnName = From_Utf8(heading);
  column.Item().fontGroup = table.Container().fontGroup;
  return column;
}

// Entries form a chain with the newest in front. Summed followed by Counted gives the count's
// entry, then the sum's, then the end mark.
ObjectHandle With_Total(const ObjectHandle& column, TotalKind kind, const Expr& variable,
                        const Body& changed) {
  ProgramBuilder& program = column.Program();
  Operands entry{U8(static_cast<int>(kind)), variable, U8(changed ? 1 : 0)};
  // The code goes in with its size, and only after a flag of 1, so an entry without code has
  // nothing between its flag and the next entry.
  if (changed) entry.push_back(Sized({Bytes(program.Compile(changed).Bytes())}));
  CodeRef& totals = column.Attr().totals;
  // The first total of a column closes the chain; a later one is followed by the bytes already
  // there, which end with that mark.
  entry.push_back(totals ? Bytes(totals.Bytes()) : U8(kEndOfTotals));
  totals = program.Assemble(entry);
  column.Attr().optionFlags |= kHasTotals;
  return column;
}

}  // namespace

TableHandle Table(const FormHandle& form, const ViewHandle& view, int row, int column, int height,
                  int width, std::string_view name) {
  const TableHandle table(
      form.Part(ObjectKind::Block, row, column, height, width, name).BoundTo(view));
  table.Container().flags0 |= kScrollBar;
  return table;
}

ObjectHandle TableHandle::Column(std::string_view heading, const Expr& value, int width) const {
  return As_Column(*this, Value(1, 1, value), heading, width);
}

ObjectHandle TableHandle::EditableColumn(std::string_view heading, const Expr& field,
                                         int width) const {
  return As_Column(*this, builder::Entry(*this, 1, 1, field), heading, width);
}

// The nested block is a part of this one with its own view. The separator flag is set on the outer
// block, and the font group is passed on so that both sets of columns look alike.
TableHandle TableHandle::Beside(const ViewHandle& view) const {
  Container().flags0 |= kSeparator;
  const TableHandle nested(Part(ObjectKind::Block, 1, 1).BoundTo(view));
  nested.Container().fontGroup = Container().fontGroup;
  return nested;
}

FormHandle TableHandle::Title(int rows) const { return Part(ObjectKind::Title, 1, 1, rows); }

FormHandle TableHandle::Footer(int rows) const { return Part(ObjectKind::Footer, 1, 1, rows); }

TableHandle TableHandle::OrderedBy(const std::vector<TableOrder>& orders) const {
  Attr().order = CodeRef(Order_Bytes(orders));
  return *this;
}

TableHandle TableHandle::MergedBy(const Exprs& key, Merging merging) const {
  // The number of key parts comes first, followed by each part's expression inline.
  Operands operands{U8(static_cast<int>(key.size()))};
  for (const Expr& part : key) operands.push_back(Inline(part));
  Container().orderOperands = Program().Assemble(operands);
  Attr().outlineFlags |= To_Bits(static_cast<int>(merging), kMergeModeMask);
  return *this;
}

TableHandle TableHandle::Striped(int evenColour, int oddColour) const {
  // The style holds the even rows' colour first, then the odd rows', and the flag goes with it to
  // announce that a row style is present.
  Container().rowStyle = Style(Program(), {RawColour(evenColour), RawColour(oddColour)});
  Container().flags4 |= kHasRowStyle;
  return *this;
}

TableHandle TableHandle::KeepsCurrentRow() const {
  Container().flags2 |= kKeepsCurrentRow;
  return *this;
}

TableHandle TableHandle::ReloadsOnRedisplay() const {
  Container().flags2 |= kAlwaysReloads;
  return *this;
}

TableHandle TableHandle::SelectsWholeRows() const {
  constexpr int kWholeRows = 2;
  Container().flags4 |= To_Bits(kWholeRows, kMultiSelectMask);
  return *this;
}

TableHandle TableHandle::ChoosesColumns(int mode) const {
  Container().flags6 |= To_Bits(mode, kChooserMask);
  return *this;
}

ObjectHandle Offered(const ObjectHandle& column) {
  column.Item().listFlags |= kOfferedOnly;
  return column;
}

ObjectHandle AlwaysShown(const ObjectHandle& column) {
  column.Item().listFlags |= kAlwaysShown;
  return column;
}

// A cell that spans several columns is also centred; one that spans several rows but a single
// column keeps its alignment.
ObjectHandle BandCell(const FormHandle& band, int row, int column, const Expr& value, int columns,
                      int rows) {
  constexpr int kCentred = 3;
  const ObjectHandle cell = band.Value(row, column, value);
  cell.Attr().columnSpan = static_cast<int16_t>(columns);
  cell.Attr().rowSpan = static_cast<int16_t>(rows);
  if (columns > 1) cell.Attr().alignmentFlags |= kCentred;
  return cell;
}

ObjectHandle Summed(const ObjectHandle& column, const Expr& variable, const Body& changed) {
  return With_Total(column, TotalKind::Sum, variable, changed);
}

ObjectHandle Counted(const ObjectHandle& column, const Expr& variable, const Body& changed) {
  return With_Total(column, TotalKind::Count, variable, changed);
}

ObjectHandle Flashing(const ObjectHandle& column, Operands colour) {
  column.Item().flashStyle = Style(column.Program(), std::move(colour));
  column.Item().stepFlags |= kFlashesChanges;
  return column;
}

ObjectHandle Grouping(const ObjectHandle& column, int level, Groups start,
                      const std::optional<Expr>& stateVariable) {
  ObjectAttr& attr = column.Attr();
  // Three values share one field, each under its own mask: level 2, expanded, puts in 1 for a
  // grouping column, 2 for the level and 2 for the state.
  attr.outlineFlags |= To_Bits(1, kOutlineColumnMask) | To_Bits(level, kOutlineLevelMask) |
                       To_Bits(static_cast<int>(start), kOutlineStateMask);
  // Without a state variable, neither the expression nor its flag is touched.
  if (stateVariable) {
    attr.outlineLevel = column.Program().Expression(*stateVariable);
    attr.lookFlags |= kHasLevelVariable;
  }
  return column;
}

// Takes its orders in the same packed form as OrderedBy, so a change to Order_Bytes affects both.
void Sort(Code& code, const ObjectHandle& table, const std::vector<TableOrder>& orders) {
  code.Emit(Opcode::Sort, {Bytes(Order_Bytes(orders)), U8(0), table});
}

}  // namespace kiv::builder

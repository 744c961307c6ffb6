// The levels of a merged block's outline, whose states live in the grid, in variables of the
// program and in the user's settings.

#include <algorithm>

#include "kiv/controls/block/bloque.h"
#include "kiv/grid/vargrd.h"
#include "platform/bytes.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/registry_settings.h"

namespace kiv {
namespace {

using namespace block_flags;

// A variable that starts with more than this overrules the stored state.
constexpr int kHighestPlainState = 3;

// The setting holds 32 bits for each level, from level 0.
std::optional<LevelState> Stored_Level_State(std::string_view name, int level) {
  const std::string stored =
      Registry_Read_Bloque_Setting(name, BloqueSetting::Outline).value_or("");
  // Level 2, for example, is read from bytes 8 to 11. A word of 0 counts as no stored state. Of
  // the others only the parity matters, so 1 and 3 give the same state.
  const uint32_t state = ByteReader(stored).Seek(level * sizeof(uint32_t)).U32();
  return state != 0 ? std::optional(Level_State_Of(state % 2)) : std::nullopt;
}

void Store_Level_Variable(const CodeRef& variable, LevelState state) {
  CodeCursor code(variable);
  Store_Operand_Short(code, static_cast<int16_t>(state));
}

}  // namespace

// The level runs on from one item to the next: an item that names none stands at the last level
// named, so columns with 1, 0 and 2 get levels 1, 1 and 2. The columns have to be walked in order
// for this to hold.
void CVentanaControlBloque::DeclareOutline() {
  int level = 0;
  int groupingColumns = 0;
  auto takeLevel = [&](const ObjectAttr& attr) {
    if (const int declared = Bits(attr.outlineFlags, kOutlineLevelMask)) level = declared;
    grid_->Style().groupLineMode = std::max(grid_->Style().groupLineMode, level);
  };
  auto declare = [&](const ObjectAttr& attr, int column) {
    takeLevel(attr);
    if (!(attr.outlineFlags & kOutlineColumnMask) || level == 0) return;
    ++groupingColumns;
    DeclareGroupColumn(attr, column, level);
  };

  int segment = -1;
  for (int column = 0; column < std::ssize(parts_.columns); ++column) {
    // `segment` starts at -1 and is replaced inside the test, so a segment's own level is taken on
    // entering it, before that of its first column.
    if (std::exchange(segment, SegmentOf(column)) != SegmentOf(column))
      takeLevel(parts_.segments[segment]->attr);
    declare(ItemOf(column).attr, column);
  }
  for (const ObjectPtr& item : parts_.title.items) {
    // Title items count columns from 1. One without a level of its own takes the last level named
    // before it.
    const int column = item->attr.column - 1;
    if (column >= 0 && column < std::ssize(parts_.columns)) declare(item->attr, column);
  }
  // ReadRow builds the key of a merged row from this many parts, so the number must cover the
  // grouping columns even when the first segment's order has fewer: 2 and 3 give 3.
  keyPartCount_ = std::max(segments_.front().OrderPartCount(), groupingColumns);
}

void CVentanaControlBloque::DeclareGroupColumn(const ObjectAttr& attr, int column, int level) {
  const int declared = Bits(attr.outlineFlags, kOutlineStateMask);
  if (declared == 0) return;
  grid_->Column(column).groupLevel = level;
  GroupOutline& outline = grid_->RowsToSetUp().Outline();
  // The first column to declare a level settles its state; later ones of that level only get their
  // groupLevel.
  if (outline.StateOfLevel(level) != LevelState::Undeclared) return;

  if (const CodeRef& limit = parts_.segments[SegmentOf(column)]->container.outlineLimit) {
    const auto [rows, error] = Eval_Expr_Short(limit);
    Raise_Runtime_Error(error);
    if (rows > 0) outline.SetLimit(rows);
  }
  LevelState state = Stored_Level_State(storageName_, level).value_or(Level_State_Of(declared));
  if ((attr.lookFlags & kHasLevelVariable) && attr.outlineLevel) {
    const CodeRef& variable = levelVariables_[level] = attr.outlineLevel;
    // A variable at 3 leaves the stored or declared state in force, and one at 5 overrules it.
    // Either way the variable then receives the state chosen.
    if (const int value = Eval_Expr_Int(variable); value > kHighestPlainState)
      state = Level_State_Of(value);
    Store_Level_Variable(variable, state);
  }
  outline.DeclareLevel(level, state);
}

// All are read first, since a change of one level writes every variable.
void CVentanaControlBloque::ReadLevelVariables() {
  std::map<int, int> values;
  for (const auto& [level, variable] : levelVariables_) values[level] = Eval_Expr_Int(variable);
  for (const auto& [level, value] : values) {
    if (value != 0) grid_->SetLevelState(level, Level_State_Of(value));
  }
}

void CVentanaControlBloque::OnLevelStatesChanged() {
  const GroupOutline& outline = grid_->Rows().Outline();
  ByteWriter states;
  // Starts at level 0 so that level n lies at byte 4n, where Stored_Level_State looks for it.
  for (int level = 0; level <= outline.Depth(); ++level) {
    states.U32(static_cast<uint32_t>(outline.StateOfLevel(level)));
  }
  Registry_Write_Bloque_Setting(storageName_, states.Take(), BloqueSetting::Outline);
  for (const auto& [level, variable] : levelVariables_) {
    Store_Level_Variable(variable, outline.StateOfLevel(level));
  }
}

}  // namespace kiv

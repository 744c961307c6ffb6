// What a grid tells and asks of the control that owns it. Any of these can run program code, which
// may close the window; none is called while painting.
#pragma once

#include <string_view>

#include "kiv/grid/model/cell.h"
#include "kiv/toolkit/key_stroke.h"
#include "kiv/toolkit/message.h"

namespace kiv {

enum class GridButton { Export = 0, Columns = 1 };
enum class SizedBy { User, Fitting };

// Keys that the two halves of a spin cell stand for.
inline constexpr uint16_t kSpinUpKey = 146;
inline constexpr uint16_t kSpinDownKey = 147;
// Follows the release of the left button, unless a procedure took that.
inline constexpr uint16_t kCellClick = 511;

class GridOwner {
 public:
  // These three answer true when the program took the event. Codes are mouse messages.
  virtual bool OnCellMouse(uint16_t code, int column, int row) = 0;
  virtual bool OnHeadingMouse(uint16_t code, int column, int row) = 0;
  virtual bool OnCellKey(uint16_t key, int column) = 0;

  virtual void NotifyCellChange(int column, int row, RecordNumber record) = 0;
  // The current record was replaced or rewritten under the cursor.
  virtual void OnRowSync() = 0;
  // The user picked a row, in a grid that selects whole rows.
  virtual void NotifyOwner() = 0;
  virtual void OnGridFocus(bool gained) = 0;

  // Positions count the shown columns.
  virtual void OnColSized(int position, int oldWidth, int newWidth, SizedBy cause) = 0;
  virtual void OnColumnDropped(int fromPosition, int toPosition) = 0;
  virtual void OnExtraButton(GridButton button) = 0;
  virtual void OnLevelStatesChanged() = 0;

  // Whether cells can be edited now.
  virtual bool OnEditStart() = 0;
  // False keeps the editor open.
  virtual bool FinishCellEdit(int column, RecordNumber record, std::string_view text) = 0;
  // The edit leaves its row. True when it is to go on in the next one.
  virtual bool FinishRowEdit(RecordNumber record, bool accepted) = 0;

  // The plain tip of a cell that lies at `area` in the grid; empty for none.
  virtual std::string CellTipText(int column, int row, const Rect& area) = 0;
  virtual std::string ButtonTipText(GridButton button) = 0;
  // The numbers that the grid does not answer itself.
  virtual std::optional<int64_t> OnPrivateMessage(Message& message) = 0;

 protected:
  ~GridOwner() = default;
};

}  // namespace kiv

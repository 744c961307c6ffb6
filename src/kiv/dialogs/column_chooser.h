// The column chooser: a modeless dialog over a record block's grid, with the selected columns on
// the left and all the others on the right. Arrows on the rows add, remove and move columns; Apply
// hands the new selection to its owner. GUI thread only.
#pragma once

#include <QFont>
#include <QListWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "kiv/dialogs/column_choice.h"
#include "kiv/dialogs/dialog_colours.h"
#include "kiv/toolkit/message_target.h"

class QCheckBox;
class QLabel;

namespace kiv {

class CSelectDlg;
class OurCButton;

// How the chooser ends: Cancel, Apply, or Apply with every column at its design width.
enum class ChooserEnd { Cancel = 0, Apply = 1, ApplyWithDefaultWidths = 2 };

struct ChooserColours {
  ButtonColorSet buttons;
  ColourPair labels;
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  Colour dimmed = kColourUndefined;
  Colour separator = kColourUndefined;
};

// Up, down, add and remove, each with its hot picture.
struct ChooserArrows {
  GridImages up;
  GridImages down;
  GridImages add;
  GridImages remove;
};

struct ChooserSetup {
  std::string caption;
  GridColumns base;     // every column of the design
  GridColumns opening;  // those shown now, in order
  ColumnGroups groups;
  ChooserColours colours;
  ChooserArrows arrows;
  QFont titleFont;
  QFont gridFont;
  QFont buttonFont;
  // Runs after the dialog's window is gone, so it may let go of the dialog. The list is empty on
  // Cancel.
  std::function<void(ChooserEnd, const GridColumns&)> onClose;
  // The default selection, for the Default button.
  std::function<GridColumns()> defaults;
};

// One of the two lists. Rows are 16 pixels high and show a caption with arrows that act as buttons.
class CItems : public QListWidget {
 public:
  enum class Kind { Available = 0, Selected = 1 };
  enum class Area { None, Add, Remove, Down, Up };

  static constexpr int kRowHeight = 16;

  CItems(CSelectDlg& chooser, Kind kind);

  void Fill(const std::vector<ChoiceRow>& rows);
  bool IsSeparatorRow(int row) const;
  int PositionAt(int row) const;
  // The area of a row under a point of the viewport.
  Area AreaAt(int row, int x) const;
  Area HotArea() const { return hotArea_; }
  int HotRow() const { return hotRow_; }

  void DrawRow(QPainter& painter, const QRect& rect, int row) const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetHot(int row, Area area);

  CSelectDlg& chooser_;
  Kind kind_;
  int hotRow_ = -1;
  Area hotArea_ = Area::None;
};

class CSelectDlg : public QWidget, public MessageTarget {
 public:
  // Control ids, which are also the commands of the buttons.
  static constexpr int kApply = 1;
  static constexpr int kCancel = 2;
  static constexpr int kResetWidths = 1004;
  static constexpr int kSelectedList = 1301;
  static constexpr int kAvailableList = 1302;
  static constexpr int kRestart = 1309;
  static constexpr int kDefault = 1312;

  CSelectDlg(QWidget* over, ChooserSetup setup);
  ~CSelectDlg() override;

  // Rebuilds both lists from the opening selection and shows the dialog at the pointer.
  void RefreshLists();

  const ColumnChoice& Choice() const { return choice_; }
  const ChooserSetup& Setup() const { return setup_; }
  CItems& SelectedList() const { return *selected_; }
  CItems& AvailableList() const { return *available_; }
  bool CanApply() const;

  // What a click on a row's arrow does.
  void AddColumn(int position);
  void RemoveColumn(int position);
  void MoveColumn(int position, int step);
  void Finish(ChooserEnd end);
  // Ends it without telling the owner, as when the owner ends first.
  void Dismiss();

  std::optional<int64_t> OnMessage(Message& message) override;
  bool OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetTexts();
  void LayOut();
  void FillLists();
  void PlaceAtPointer();
  void SavePlacement() const;
  void SelectCaption(CItems& list, int position);

  ChooserSetup setup_;
  ColumnChoice choice_;
  QLabel* availableLabel_ = nullptr;
  QLabel* selectedLabel_ = nullptr;
  CItems* selected_ = nullptr;
  CItems* available_ = nullptr;
  QCheckBox* resetWidths_ = nullptr;
  std::array<OurCButton*, 4> buttons_{};  // Apply, Cancel, Restart, Default
  bool firstShow_ = true;
  bool finished_ = false;
};

}  // namespace kiv

/*
 * Shows the column chooser as a dialog with two lists and four buttons, and leaves the decisions
 * to ColumnChoice. A click on a row's arrow goes from the list to the dialog, which changes the
 * choice and then refills both lists from it. Buttons arrive as WM_COMMAND messages. RefreshLists
 * starts a session and disables the surrounding windows. Each way out passes through Dismiss,
 * which enables them again, and Finish also hands the result to the owner's callback.
 */
#include "kiv/dialogs/column_chooser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWindow>

#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/dialogs/modal_dialog.h"
#include "kiv/forms/placement.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"
#include "qz/base/language.h"
#include "qz/interpreter/registry_settings.h"

namespace kiv {
namespace {

constexpr int kMargin = 7;
constexpr int kListGap = 35;  // what the labels, the check box and the buttons leave between them
// These three sizes are of the area inside the frame, as QWidget counts them.
constexpr QSize kFirstSize{508, 341};
constexpr QSize kSmallestSize{400, 280};
constexpr QSize kLargestSize{930, 710};
constexpr int kLeastButtonWidth = 75;
// Room beside a button's caption.
constexpr int kButtonTextPadding = 16;
// Added to the width of the default button alone, and just in Spanish.
constexpr int kSpanishDefaultExtra = 18;

// Row areas, from the row's left edge.
constexpr int kArrowWidth = 15;
// The down arrow takes x from 1 to 12 and the up arrow from 13 to 24. AreaAt and DrawRow share
// these bounds, so an arrow is hit where it is drawn.
constexpr int kDownRight = 12;
constexpr int kUpRight = 24;
constexpr int kArrowTopInset = 3;

// The size is both stored and looked up under this name, so it must stay the same in every
// language; a change would lose the sizes already stored.
constexpr std::string_view kPlacementName = "Selecting Columns";

// Each text is given in Spanish, English and Portuguese, in that order.
constexpr LocalText kAvailableText{"Disponibles", "Availables", "Disponíveis"};
constexpr LocalText kSelectedText{"Seleccionadas", "Selected", "Selecionado"};
constexpr LocalText kCancelText{"Ca&ncelar", "Ca&ncel", "Ca&ncelar"};
constexpr LocalText kApplyText{"&Aplicar", "&Apply", "Aplicar"};
constexpr LocalText kRestartText{"&Regresar", "&Restart", "&Reinicializar"};
constexpr LocalText kDefaultText{"&Diseño original", "&Default", "&Por omissão"};
constexpr LocalText kResetWidthsText{
    "R&estaurar ancho de omisión en cada columna", "R&eset default width on selected columns",
    "R&einicializar por omissão largura sobre colunas selecionadas"};

constexpr LocalText kCancelTip{"Cancela cualquier cambio", "Cancel any change",
                               "Cancelar qualquer mudança"};
constexpr LocalText kApplyTip{"Acepta la configuración actual", "Accept current settings",
                              "Aceitar configurações atuais"};
constexpr LocalText kRestartTip{"Repone las columnas de la lista con la configuración actual",
                                "Go back to current configuration", "Voltar a atual configuração"};
constexpr LocalText kDefaultTip{"Toma todas las columnas de omisión", "Select columns by default",
                                "Selecionar colunas por omissão"};
constexpr LocalText kResetWidthsTip{
    "Reestablece el ancho de omisión para cada columna seleccionada",
    "Reset default width for each selected column",
    "Reinicializar por omissão largura para cada coluna selecionada"};

// Each row carries its column's position here, or -1 for a separator, so a row leads back to its
// column even when captions repeat.
constexpr int kPositionRole = Qt::UserRole;

// Hands the painting back to the list, which knows the hot row and the chooser's colours. The list
// is its parent and so deletes it.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CItems& list) : QStyledItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    list_.DrawRow(*painter, option.rect, index.row());
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Only the height counts; the list never scrolls sideways.
    return {0, CItems::kRowHeight};
  }

 private:
  CItems& list_;
};

void Draw_Picture(QPainter& painter, const GridImages& images, bool hot, const QRect& area,
                  Colour back) {
  const GridImage& image = images.For(false, hot);
  // Without a picture the area is left as it is, not even cleared.
  if (!image) return;
  // The size in logical units, so that a picture made for a dense screen is centred by the room it
  // really takes.
  const QSizeF size = image->deviceIndependentSize();
  const QPointF corner(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2);
  painter.fillRect(area, To_QColor(back));
  painter.drawImage(corner, *image);
}

}  // namespace

// --- The lists

CItems::CItems(CSelectDlg& chooser, Kind kind)
    : QListWidget(&chooser), chooser_(chooser), kind_(kind) {
  setItemDelegate(new RowDelegate(*this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Always shown, so the viewport keeps its width and the remove arrows do not shift when the
  // number of rows changes.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The arrows light up under a pointer with no button held, which needs tracking.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setObjectName(kind == Kind::Selected ? "selected" : "available");
}

void CItems::Fill(const std::vector<ChoiceRow>& rows) {
  clear();
  // The old rows are gone, and a remembered index would light up whichever column now has that
  // row.
  hotRow_ = -1;
  hotArea_ = Area::None;
  for (const ChoiceRow& row : rows) {
    const std::string text = row.IsSeparator()
                                 ? std::string(row.longSeparator ? kLongSeparator : kShortSeparator)
                                 : chooser_.Choice().Caption(row.position);
    // Built with the list as parent, the item adds itself at the end and belongs to the list.
    auto* item = new QListWidgetItem(To_QString(text), this);
    item->setData(kPositionRole, row.position);
  }
}

// Also true for a row outside the list, since PositionAt answers -1 there too.
bool CItems::IsSeparatorRow(int row) const { return PositionAt(row) < 0; }

int CItems::PositionAt(int row) const {
  const QListWidgetItem* found = item(row);
  return found ? found->data(kPositionRole).toInt() : -1;
}

// Hovering and clicking both ask here, so what lights up is what will act. The conditions must
// match those under which DrawRow draws each arrow.
CItems::Area CItems::AreaAt(int row, int x) const {
  const int position = PositionAt(row);
  if (position < 0) return Area::None;
  const ColumnChoice& choice = chooser_.Choice();
  const int width = viewport()->width();
  if (kind_ == Kind::Available) {
    // A column that is already selected cannot be added twice, so its row has no active area.
    if (choice.IsSelected(position)) return Area::None;
    return x >= 1 && x <= kArrowWidth ? Area::Add : Area::None;
  }
  // Tested before movability, because a column that cannot be moved may still be removed. In a
  // viewport 200 wide the area starts at x 186.
  if (x > width - kArrowWidth && x <= width && !choice.IsFixed(position)) return Area::Remove;
  if (!choice.IsMovable(position)) return Area::None;
  // The last row has no down arrow and the first no up arrow. The row count includes separators.
  if (x >= 1 && x <= kDownRight && row + 1 < count()) return Area::Down;
  if (x > kDownRight && x <= kUpRight && row > 0) return Area::Up;
  return Area::None;
}

void CItems::DrawRow(QPainter& painter, const QRect& rect, int row) const {
  const ChooserColours& colours = chooser_.Setup().colours;
  const ChooserArrows& arrows = chooser_.Setup().arrows;
  painter.fillRect(rect, To_QColor(colours.back));
  painter.setFont(font());
  const QString text = item(row)->text();
  if (IsSeparatorRow(row)) {
    painter.setPen(To_QColor(colours.separator));
    painter.drawText(rect.translated(0, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    return;
  }
  const int position = PositionAt(row);
  const ColumnChoice& choice = chooser_.Choice();
  const bool hot = row == hotRow_;
  const int top = rect.top();
  const int bottom = rect.bottom() + 1;
  QRect caption;
  bool dimmed = false;
  if (kind_ == Kind::Selected) {
    const bool fixed = choice.IsFixed(position);
    const bool movable = choice.IsMovable(position);
    // Dimmed when the user can neither remove nor move it.
    dimmed = fixed && !movable;
    const int width = rect.width();
    if (!fixed) {
      Draw_Picture(painter, arrows.remove, hot && hotArea_ == Area::Remove,
                   QRect(QPoint(width - kArrowWidth, top + kArrowTopInset), QPoint(width, bottom)),
                   colours.back);
    }
    if (movable && row > 0) {
      Draw_Picture(painter, arrows.up, hot && hotArea_ == Area::Up,
                   QRect(QPoint(kDownRight, top + kArrowTopInset), QPoint(kUpRight, bottom)),
                   colours.back);
    }
    if (movable && row + 1 < count()) {
      Draw_Picture(painter, arrows.down, hot && hotArea_ == Area::Down,
                   QRect(QPoint(2, top + 4), QPoint(kDownRight, bottom)), colours.back);
    }
    caption = QRect(QPoint(kUpRight, top), QPoint(width - kArrowWidth, bottom));
  } else {
    // In this list a dimmed caption means that the column is already selected.
    dimmed = choice.IsSelected(position);
    if (!dimmed) {
      Draw_Picture(painter, arrows.add, hot && hotArea_ == Area::Add,
                   QRect(QPoint(0, top + kArrowTopInset), QPoint(kArrowWidth, bottom)),
                   colours.back);
    }
    caption = QRect(QPoint(kArrowWidth, top), QPoint(rect.width(), bottom));
  }
  painter.setPen(To_QColor(dimmed ? colours.dimmed : colours.text));
  painter.drawText(caption.adjusted(2, 1, -2, -1),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Repaints just the row that was hot and the one that becomes hot, and nothing while the pointer
// stays within one area. Row -1 stands for none: item() returns null for it, and the repaint is
// skipped.
void CItems::SetHot(int row, Area area) {
  if (row == hotRow_ && area == hotArea_) return;
  const int previous = std::exchange(hotRow_, row);
  hotArea_ = area;
  if (QListWidgetItem* old = item(previous)) viewport()->update(visualItemRect(old));
  if (QListWidgetItem* now = item(row)) viewport()->update(visualItemRect(now));
}

void CItems::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  SetHot(index.isValid() ? index.row() : -1,
         index.isValid() ? AreaAt(index.row(), at.x()) : Area::None);
}

// The arrows act on release, and a press only selects.
void CItems::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Separators cannot be made current by a click. The base class is not called, so its own
  // selecting and dragging by mouse do not take place.
  if (index.isValid() && !IsSeparatorRow(index.row())) setCurrentRow(index.row());
  event->accept();
}

void CItems::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  if (!index.isValid()) return;
  const int row = index.row();
  // Read before the calls below: they refill this very list, after which the row may belong to
  // another column. Nothing here uses the row or its item once they return.
  const int position = PositionAt(row);
  switch (AreaAt(row, at.x())) {
    case Area::Add: chooser_.AddColumn(position); break;
    case Area::Remove: chooser_.RemoveColumn(position); break;
    case Area::Down: chooser_.MoveColumn(position, 1); break;
    case Area::Up: chooser_.MoveColumn(position, -1); break;
    case Area::None: break;
  }
}

void CItems::leaveEvent(QEvent* event) {
  // The row stays remembered but its area is cleared, so the arrow goes back to its plain picture.
  SetHot(hotRow_, Area::None);
  QListWidget::leaveEvent(event);
}

// Under a skin the list gets a thin black frame of its own.
void CItems::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (!Skin_Is_Loaded()) return;
  QPainter painter(viewport());
  painter.setPen(Qt::black);
  // One pixel smaller each way, because drawRect puts its right and bottom lines just beyond the
  // rectangle's size and they would be cut off.
  painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void CItems::wheelEvent(QWheelEvent* event) {
  // One row per wheel event, however large the angle. The bar counts in rows because the list
  // scrolls per item.
  const int rows = event->angleDelta().y() > 0 ? -1 : 1;
  verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
  event->accept();
}

// --- The dialog

CSelectDlg::CSelectDlg(QWidget* over, ChooserSetup setup)
    : QWidget(nullptr, Qt::Dialog),
      MessageTarget(this),
      setup_(std::move(setup)),
      choice_(setup_.base, setup_.opening, setup_.groups) {
  setObjectName("column chooser");
  setMinimumSize(kSmallestSize);
  setMaximumSize(kLargestSize);
  resize(kFirstSize);
  if (over) {
    // Forces the native window into being; until then windowHandle() is null and no transient
    // parent could be set.
    winId();
    windowHandle()->setTransientParent(over->window()->windowHandle());
    setWindowIcon(over->window()->windowIcon());
  }

  selectedLabel_ = new QLabel(this);
  availableLabel_ = new QLabel(this);
  selected_ = new CItems(*this, CItems::Kind::Selected);
  available_ = new CItems(*this, CItems::Kind::Available);
  resetWidths_ = new QCheckBox(this);
  for (QLabel* label : {selectedLabel_, availableLabel_}) label->setFont(setup_.titleFont);
  for (CItems* list : {selected_, available_}) list->setFont(setup_.gridFont);
  QPalette palette = resetWidths_->palette();
  palette.setColor(QPalette::WindowText, To_QColor(setup_.colours.labels.text));
  for (QWidget* widget :
       std::initializer_list<QWidget*>{selectedLabel_, availableLabel_, resetWidths_})
    widget->setPalette(palette);

  ButtonColorSet colours = setup_.colours.buttons;
  // The same colour that paintEvent fills the dialog with, so the buttons blend into it.
  colours.surround = setup_.colours.labels.back;
  // The order is relied on elsewhere by index: 0 applies, 1 cancels, 2 restarts and 3 takes the
  // defaults. The tooltips, the layout, the first focus and the enabling of the apply button all
  // use these indices.
  const std::array<std::pair<int, LocalText>, 4> buttons{{{kApply, kApplyText},
                                                          {kCancel, kCancelText},
                                                          {kRestart, kRestartText},
                                                          {kDefault, kDefaultText}}};
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons_[i] = new OurCButton(this, buttons[i].first, Localized(buttons[i].second), colours,
                                 i == 0 ? ButtonRole::Primary : ButtonRole::Plain);
    buttons_[i]->setFont(setup_.buttonFont);
    buttons_[i]->SetTabStop(true);
  }
  // The texts come before the layout, which measures the labels and the check box by them.
  SetTexts();
  LayOut();
}

CSelectDlg::~CSelectDlg() = default;

void CSelectDlg::SetTexts() {
  setWindowTitle(To_QString(setup_.caption));
  availableLabel_->setText(To_QString(Localized(kAvailableText)));
  selectedLabel_->setText(To_QString(Localized(kSelectedText)));
  resetWidths_->setText(To_QString(Localized(kResetWidthsText)));
  resetWidths_->setToolTip(To_QString(Localized(kResetWidthsTip)));
  // In the order of buttons_.
  const std::array tips{kApplyTip, kCancelTip, kRestartTip, kDefaultTip};
  for (size_t i = 0; i < tips.size(); ++i) buttons_[i]->setToolTip(To_QString(Localized(tips[i])));
}

void CSelectDlg::LayOut() {
  const int cw = width();
  const int ch = height();
  // The widest caption sets one width for all the buttons, and none falls below the least width.
  int bw = kLeastButtonWidth;
  for (const OurCButton* button : buttons_)
    bw = std::max(bw, button->fontMetrics().horizontalAdvance(button->text()) + kButtonTextPadding);
  const int bh = DialogButton::kHeight;
  const QSize label = selectedLabel_->sizeHint().expandedTo(availableLabel_->sizeHint());
  const QSize check = resetWidths_->sizeHint();
  // kListGap is five margins of 7: above and below the labels, below the list, below the check box
  // and below the buttons. A window too low for all this gives the lists height 0, never a
  // negative one.
  const int listHeight = std::max(ch - label.height() - bh - check.height() - kListGap, 0);
  // Three margins stand beside and between the lists: at a width of 508, 487 remain and each list
  // gets 243.
  const int listWidth = (cw - 3 * kMargin) / 2;

  selected_->setGeometry(kMargin, label.height() + 2 * kMargin, listWidth, listHeight);
  selectedLabel_->setGeometry(kMargin, kMargin, label.width(), label.height());
  available_->setGeometry(listWidth + 2 * kMargin, label.height() + 2 * kMargin, listWidth,
                          listHeight);
  availableLabel_->setGeometry(listWidth + 2 * kMargin, kMargin, label.width(), label.height());
  resetWidths_->setGeometry(kMargin, label.height() + listHeight + 3 * kMargin, check.width(),
                            check.height());

  const int top = ch - bh - kMargin;
  // The buttons are placed from the right edge: cancel, restart, default, then apply. At a width
  // of 508 with buttons of 75 and no Spanish extra, they start at 426, 344, 262 and 180.
  const int defaultWidth = bw + (Get_Language() == Language::Spanish ? kSpanishDefaultExtra : 0);
  buttons_[1]->setGeometry(cw - bw - kMargin, top, bw, bh);
  buttons_[2]->setGeometry(cw - 2 * bw - 2 * kMargin, top, bw, bh);
  buttons_[3]->setGeometry(cw - 2 * bw - defaultWidth - 3 * kMargin, top, defaultWidth, bh);
  buttons_[0]->setGeometry(cw - 3 * bw - defaultWidth - 4 * kMargin, top, bw, bh);
  update();
}

// Begins a session. Changes left from an earlier one are dropped, as the choice goes back to its
// opening columns.
void CSelectDlg::RefreshLists() {
  choice_.Restart();
  FillLists();
  // The stored size is applied at the first showing only; afterwards the dialog keeps the size it
  // has. The stored place is not used, since the pointer decides that.
  if (firstShow_) {
    if (const auto stored = Registry_Read_Placement(kPlacementName)) {
      if (const auto info = Decode_Place_Info(*stored)) {
        // Takes off the nominal frame that SavePlacement added, which leaves the inner size that
        // resize() expects.
        const Size frame = kNominalFrame.Extent();
        resize(info->placement.normal.Width() - frame.width,
               info->placement.normal.Height() - frame.height);
      }
    }
    firstShow_ = false;
  }
  // After the resize, because the place depends on the final width.
  PlaceAtPointer();
  // Dismiss makes the matching call with true. A way of closing that bypassed it would leave the
  // other windows disabled.
  Enable_Windows_Around(nullptr, false);
  show();
  Set_Active_Window(Handle());
  // The focus starts on the cancel button.
  Set_Focus(buttons_[1]->Handle());
}

// Its corner at the pointer, kept within the monitor's right edge.
void CSelectDlg::PlaceAtPointer() {
  const Point pointer = Cursor_Position();
  const Rect area = Nearest_Monitor(Rect::At(pointer, {1, 1})).workArea;
  const int outerWidth = width() + kNominalFrame.Extent().width;
  // With the work area ending at 1920 and an outer width of 520, a pointer at x 1700 puts the
  // dialog at 1400, while one at 1000 leaves it at 1000.
  move(std::min(pointer.x, area.right - outerWidth), pointer.y);
}

// Stored with the nominal frame, as forms store theirs, so that the size comes back unchanged
// whatever frame the window manager draws.
void CSelectDlg::SavePlacement() const {
  WindowPlaceInfo info;
  info.placement.show = ShowCommand::Normal;
  // geometry() leaves the window manager's frame out.
  const QRect client = geometry();
  // Left plus width is used rather than QRect::right(), which is one less and would shrink the
  // dialog by a pixel with each save and restore.
  info.placement.normal = {client.left() - kNominalFrame.left, client.top() - kNominalFrame.top,
                           client.left() + client.width() + kNominalFrame.right,
                           client.top() + client.height() + kNominalFrame.bottom};
  Registry_Write_Placement(kPlacementName, Encode_Place_Info(info));
}

// Both lists are rebuilt after a change, because the available list shows which columns are
// selected. This loses the current row, so callers select again, and those that must keep the
// scroll position save it beforehand.
void CSelectDlg::FillLists() {
  selected_->Fill(choice_.SelectedRows());
  available_->Fill(choice_.AvailableRows());
  buttons_[0]->setEnabled(CanApply());
}

// An empty selection cannot be applied.
bool CSelectDlg::CanApply() const { return !choice_.SelectedOrder().empty(); }

// Goes by position, so of two columns with one caption the right one is marked. Does nothing when
// the list has no such column.
void CSelectDlg::SelectCaption(CItems& list, int position) {
  for (int row = 0; row < list.count(); ++row) {
    if (list.PositionAt(row) == position) return list.setCurrentRow(row);
  }
}

void CSelectDlg::AddColumn(int position) {
  // A refused change leaves the lists untouched, along with their current row and scrolling.
  if (!choice_.Add(position)) return;
  FillLists();
  SelectCaption(*selected_, position);
}

void CSelectDlg::RemoveColumn(int position) {
  // This and the test for the last row must come before the refill, which rebuilds the rows they
  // are read from.
  const int top = selected_->verticalScrollBar()->value();
  const bool wasLast =
      selected_->count() > 0 && selected_->PositionAt(selected_->count() - 1) == position;
  if (!choice_.Remove(position)) return;
  FillLists();
  // The column is no longer among the selected, so it is marked in the other list, from where it
  // can be added again.
  SelectCaption(*available_, position);
  // Without its last row the list is shorter, so the view goes up by one, say from 5 to 4;
  // otherwise the rows stay where they were.
  selected_->verticalScrollBar()->setValue(wasLast && top > 0 ? top - 1 : top);
}

void CSelectDlg::MoveColumn(int position, int step) {
  const int top = selected_->verticalScrollBar()->value();
  if (!choice_.Move(position, step)) return;
  FillLists();
  // The old scroll position comes back first, so that scrollToItem below moves the view only as
  // far as the row requires.
  selected_->verticalScrollBar()->setValue(top);
  // The pointer follows the row it moved.
  for (int row = 0; row < selected_->count(); ++row) {
    if (selected_->PositionAt(row) != position) continue;
    QListWidgetItem* moved = selected_->item(row);
    selected_->setCurrentRow(row);
    selected_->scrollToItem(moved);
    // Measured after scrolling, as the rectangle is relative to what the viewport shows.
    const QRect place = selected_->visualItemRect(moved);
    const QPoint pointer = selected_->viewport()->mapFromGlobal(QCursor::pos());
    // Only the height changes. The pointer stays over the same arrow of the same column, so
    // repeated clicks move it on; otherwise the next click would hit the row that took its place.
    QCursor::setPos(selected_->viewport()->mapToGlobal(QPoint(pointer.x(), place.center().y())));
    break;
  }
}

void CSelectDlg::Finish(ChooserEnd end) {
  // Only the first ending counts, so the callback runs at most once.
  if (finished_) return;
  // Taken while the dialog still stands. Cancel hands over an empty list, so the owner must look
  // at the ending and not at the columns alone.
  const GridColumns result = end == ChooserEnd::Cancel
                                 ? GridColumns()
                                 : choice_.Result(end == ChooserEnd::ApplyWithDefaultWidths);
  // The owner may let go of the dialog in the callback, so nothing here touches it afterwards.
  auto onClose = setup_.onClose;
  // Comes before the callback, so the owner's windows are enabled again by the time it runs.
  Dismiss();
  if (onClose) onClose(end, result);
}

// Closes without calling the owner back; Finish adds that.
void CSelectDlg::Dismiss() {
  // Set before anything else, so that a close event or command arriving during the steps below
  // finds the dialog finished and does nothing.
  if (std::exchange(finished_, true)) return;
  // Saved while the window still has its geometry.
  SavePlacement();
  // The other windows are enabled before this one goes, so that one of them can take over the
  // activation.
  Enable_Windows_Around(nullptr, true);
  Destroy_Window(*this);
}

std::optional<int64_t> CSelectDlg::OnMessage(Message& message) {
  // Other messages are left unanswered, and so are commands that arrive after the end.
  if (message.number != WM_COMMAND || finished_) return std::nullopt;
  // The low word of wParam carries the button's id.
  switch (Low_Word(message.wParam)) {
    case kApply:
      // Tested here as well as on the button, so that an empty selection is refused whatever sent
      // the command.
      if (CanApply())
        Finish(resetWidths_->isChecked() ? ChooserEnd::ApplyWithDefaultWidths : ChooserEnd::Apply);
      break;
    case kCancel: Finish(ChooserEnd::Cancel); break;
    case kRestart:
      // Undoes the additions, removals and moves made since the opening columns were last set.
      choice_.Restart();
      FillLists();
      break;
    case kDefault:
      // The defaults become the new opening columns, so a later restart returns to them and not to
      // the columns the dialog was opened with. Without a source of defaults the selection stays
      // as it is.
      if (setup_.defaults) choice_.SetOpening(setup_.defaults());
      FillLists();
      break;
    default: break;
  }
  // Commands with an unknown id count as handled too.
  return 0;
}

bool CSelectDlg::OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) {
  return Handle_Dialog_Key(*this, stroke, focus);
}

void CSelectDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(setup_.colours.labels.back));
}

// Nothing else places the children again when the size changes, so the layout must run here each
// time.
void CSelectDlg::resizeEvent(QResizeEvent*) { LayOut(); }

void CSelectDlg::closeEvent(QCloseEvent* event) {
  // Keeps Qt from closing the window itself; it goes through Finish instead, and the owner learns
  // of it as a cancel.
  event->ignore();
  Finish(ChooserEnd::Cancel);
}

}  // namespace kiv

/*
 * The window of a field: it paints the frame, the text, the caret and the arrow button, and keeps
 * the scroll bar in step with the text. The text and selection belong to the edit and the layout
 * to the view; ShowEdit carries the one over to the other and has to follow a change of either
 * text or size. The rectangles are computed afresh from the field's size on each call, so painting
 * and layout use the same ones. A timer blinks the caret between the calls.
 */
#include "kiv/controls/field/field_window.h"

#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTimerEvent>

#include "kiv/controls/field/arrow_button.h"
#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/list/list_box.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kThinCaret = 1;
constexpr int kWideCaret = 3;

// A list that takes no typing has no caret to show that it has the focus: its button is framed by
// dots, with a line of the button's face inside them.
void Paint_Focus_Frame(QPainter& painter, const QRect& button) {
  painter.setPen(To_QColor(System_Colour(SystemColour::ButtonFace)));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size. For a button 17
  // pixels wide, the line runs from 1 to 15 and the dots take 0 and 16.
  painter.drawRect(button.adjusted(1, 1, -2, -2));
  const QColor dot = To_QColor(System_Colour(SystemColour::ButtonText));
  for (int x = button.left(); x <= button.right(); x += 2) {
    painter.fillRect(x, button.top(), 1, 1, dot);
    painter.fillRect(x, button.bottom(), 1, 1, dot);
  }
  for (int y = button.top(); y <= button.bottom(); y += 2) {
    painter.fillRect(button.left(), y, 1, 1, dot);
    painter.fillRect(button.right(), y, 1, 1, dot);
  }
}

}  // namespace

FieldWindow::FieldWindow(QWidget* parent, CVentanaControlCampo& field,
                         const EditView::Format& format)
    : QWidget(parent), MessageTarget(this, field.Id()), field_(field), view_(format) {
  setFont(format.font);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt then raises no context menu event, and the right button arrives as ordinary mouse events.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMouseTracking(true);
  if (Edit().Options().password) setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData);
  // Lays out an empty text, so that the view has a line to work with before the first ShowEdit.
  view_.SetContent({}, {});
}

CPicEdit& FieldWindow::Edit() const { return field_.GetEdit(); }

void FieldWindow::AddScrollBar() {
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setCursor(Qt::ArrowCursor);
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int line) {
    view_.SetTopLine(line);
    update();
  });
}

QRect FieldWindow::BoxRect() const { return {{}, To_QSize(field_.editSize_)}; }

// Empty without a drop-down list, so its width of 0 takes nothing from the text in TextRect.
QRect FieldWindow::ArrowRect() const {
  const Our_CCombo* combo = field_.GetCombo();
  if (combo == nullptr || !combo->DropsDown()) return {};
  const QRect box = BoxRect();
  return {box.width() - kScrollBarSize - kBorderSize, kBorderSize, kScrollBarSize,
          box.height() - 2 * kBorderSize};
}

QRect FieldWindow::TextRect() const {
  const int beside = scrollBar_ ? kScrollBarSize : ArrowRect().width();
  // A number that fills its picture needs every pixel for its first digit.
  const int inset = view_.IsRightAligned() ? kBorderSize : kEdgeSize + kBorderSize;
  return BoxRect().adjusted(inset, kEdgeSize, -kEdgeSize - beside, -kEdgeSize);
}

bool FieldWindow::ShowsCaret() const {
  // A long text that cannot be changed can still be walked through.
  return Edit().IsFocused() && (!Edit().IsReadOnly() || scrollBar_);
}

QRect FieldWindow::CaretRect() const {
  const bool thin = Edit().IsCaretThin() || Edit().IsReadOnly();
  return view_.CaretRect(Edit().GetSelection().caret, thin ? kThinCaret : kWideCaret);
}

// The text is laid out before the caret is sought in it, and the scroll bar comes last, because
// its range and value follow from both. Without the focus the view goes back to the start of the
// text, or to the end of a number.
void FieldWindow::ShowEdit() {
  view_.SetContent(Edit().Text(), TextRect());
  Edit().IsFocused() ? view_.Reveal(Edit().GetSelection().caret) : view_.Rewind();
  if (scrollBar_) {
    // Setting the range can change the bar's value, and its signal would then scroll the view away
    // from the line just revealed.
    const QSignalBlocker quiet(scrollBar_);
    const QRect box = BoxRect();
    scrollBar_->setGeometry(box.width() - kScrollBarSize - kBorderSize, kBorderSize, kScrollBarSize,
                            box.height() - 2 * kBorderSize);
    scrollBar_->setRange(0, std::max(view_.LineCount() - view_.LinesPerPage(), 0));
    scrollBar_->setPageStep(view_.LinesPerPage());
    scrollBar_->setValue(view_.TopLine());
  }
  // The caret starts lit again after each change, so it does not vanish while someone types. With
  // a blink time of 0 it stays lit.
  caretLit_ = true;
  blink_.stop();
  if (const auto blinkTime = Caret_Blink_Time(); ShowsCaret() && blinkTime.count() > 0) {
    blink_.start(static_cast<int>(blinkTime.count()), this);
  }
  update();
}

void FieldWindow::timerEvent(QTimerEvent*) {
  caretLit_ = !caretLit_;
  // Only the caret's rectangle is painted again, not the whole field.
  update(CaretRect());
}

void FieldWindow::hideEvent(QHideEvent*) {
  if (!IsAlive()) {
    blink_.stop();
    // The form has closed around the field, which hears of no focus going.
    field_.GiveBackCaretBlinkTime();
  }
  // The combo is asked for only while the field lives. Its pop-up has to be closed explicitly when
  // the field is hidden.
  if (Our_CCombo* combo = IsAlive() ? field_.GetCombo() : nullptr) combo->CloseDropDown();
}

void FieldWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool focused = Edit().IsFocused();
  const ColourPair colours = field_.GetColours(focused, Edit().IsModified());
  const Our_CCombo* combo = field_.GetCombo();
  // The frame also fills the background, so it has to come before the text and the button.
  PaintFrame(painter, colours.back);

  if (combo && combo->ShowsImages()) {
    PaintImageText(painter, colours.text);
  } else {
    // In the Face mode no selection is painted; the dots around the button show the focus instead,
    // unless a skin is loaded.
    const bool selects = focused && Edit().GetListMode() != ListMode::Face;
    view_.Paint(painter, To_QColor(colours.text), selects ? Edit().GetSelection() : Selection{});
    if (caretLit_ && ShowsCaret()) painter.fillRect(CaretRect(), To_QColor(colours.text));
  }
  if (combo && combo->DropsDown()) {
    Paint_Arrow_Button(painter, *this, ArrowRect(),
                       {Qt::DownArrow, combo->IsDropped(), isEnabled(), field_.style_.buttonFace});
    if (focused && Edit().GetListMode() == ListMode::Face && !Skin_Is_Loaded()) {
      Paint_Focus_Frame(painter, ArrowRect());
    }
  }
}

void FieldWindow::PaintFrame(QPainter& painter, Colour back) {
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = BoxRect();
  frame.lineWidth = kBorderSize;
  frame.state.setFlag(QStyle::State_HasFocus, Edit().IsFocused());
  // The style fills the panel with the palette's base colour, which is how the field's background
  // gets painted.
  frame.palette.setColor(QPalette::Base, To_QColor(back));
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

  const ControlColours& effect = field_.Colours();
  // A frame in the background's own colour could not be seen, so it is left out.
  if (!effect.frameSet || effect.frame == back) return;
  painter.setPen(To_QColor(effect.frame));
  painter.drawRect(BoxRect().adjusted(1, 1, -2, -2));
}

// Called only when the combo shows images, since the image size is read without asking whether
// there is one. The text keeps its distance from the left even if the entry has no image, so it
// does not jump between entries.
void FieldWindow::PaintImageText(QPainter& painter, Colour text) {
  const Our_CCombo& combo = *field_.GetCombo();
  const ListItem* entry = combo.Selected();
  QRect imageArea = TextRect();
  imageArea.setWidth(combo.List().ImageSize()->width);
  QRect textArea = TextRect().adjusted(imageArea.width() + 2 * kEdgeSize, 0, 0, 0);
  if (entry && entry->image)
    textArea = Paint_List_Image(painter, *entry->image, imageArea, textArea);
  if (combo.ShowsImagesOnly()) return;
  painter.setPen(To_QColor(text));
  painter.drawText(textArea, Qt::TextSingleLine | Qt::AlignVCenter, To_QString(Edit().Text()));
}

QVariant FieldWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Tells the input method where the caret is, so its window can open beside it.
  return query == Qt::ImCursorRectangle ? CaretRect() : QWidget::inputMethodQuery(query);
}

}  // namespace kiv

/*
 * Turns the entries of a menu definition into tool buttons that hand their command to a callback.
 * Build makes the buttons, sets their state, lays them out and then measures the bar, the later
 * steps using the sizes that the earlier ones stored. RefreshButtons can run again to follow the
 * program's conditions and captions, but the layout stays as Build made it.
 */
#include "kiv/tool_bars/data_bar.h"

#include <QPainter>
#include <QToolButton>

#include "kiv/look/image_holder.h"
#include "kiv/menus/menu_object.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr Size kBitmapMargins{7, 6};
constexpr Size kTextMargins{24, 22};
constexpr int kSeparatorWidth = 8;

// Whether it is checked is the program's to say.
class BarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // Qt calls this on a click to flip a checkable button; doing nothing keeps the state that
  // RefreshButtons set.
  void nextCheckState() override {}
};

// Qt would take a text that looks like markup for such.
QString Literal_Tip(std::string_view text) {
  return "<p style='white-space:pre'>" + To_QString(text).toHtmlEscaped() + "</p>";
}

bool Follows_Separator(const MenuEntry& entry) {
  return entry.flags & MenuObject::kSeparatorBefore;
}

}  // namespace

CDataBar::CDataBar(QWidget* parent, Look look, std::function<void(uint16_t)> clicked)
    : QWidget(parent), look_(look), clicked_(std::move(clicked)) {}

void CDataBar::Build(std::shared_ptr<const MenuDef> menu) {
  // Buttons and click handlers point into the entries, so the bar must own a share of the
  // definition.
  menu_ = std::move(menu);
  if (menu_ == nullptr) return;
  for (const MenuEntry& entry : menu_->entries) AddButton(entry);
  RefreshButtons();
  PlaceButtons();
  freeSize_ = MeasureFreeSize();
}

void CDataBar::AddButton(const MenuEntry& entry) {
  const std::string text =
      entry.dynamicCaption ? Dynamic_Caption(entry.dynamicCaption) : entry.caption;
  auto* button = new BarButton(this);
  button->setAutoRaise(look_.flat);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCheckable(static_cast<bool>(entry.checkCondition));
  button->setDown(entry.pressed);
  button->setToolTip(Literal_Tip(entry.tip ? Eval_Expr_Text(entry.tip).value : text));
  connect(button, &QToolButton::clicked, [this, &entry] { clicked_(entry.command); });

  const QImage bitmap = Has_User_Library() ? Load_User_Image(text, ImageType::Bitmap) : QImage();
  QSize wanted;
  if (bitmap.isNull()) {
    button->setText(To_QString(text));
    wanted = fontMetrics().size(Qt::TextShowMnemonic, button->text()) + To_QSize(kTextMargins);
  } else {
    // The first bitmap sets the icon size for the whole bar; Qt shrinks larger ones to it but does
    // not enlarge smaller ones.
    if (!bitmapSize_.isValid()) bitmapSize_ = bitmap.size();
    button->setIcon(QPixmap::fromImage(With_Colour_Key(bitmap, ColourKey::LightGrey)));
    button->setIconSize(bitmapSize_);
    wanted = bitmapSize_ + To_QSize(kBitmapMargins);
  }
  buttons_.push_back({button, &entry, From_QSize(wanted), !bitmap.isNull()});
}

void CDataBar::RefreshButtons() {
  for (const Button& button : buttons_) {
    const MenuEntry& entry = *button.entry;
    button.widget->setEnabled(!entry.enableCondition || Eval_Expr_Int(entry.enableCondition) != 0);
    // Without a check condition the button is not checkable, and Qt then ignores setChecked.
    button.widget->setChecked(Eval_Expr_Int(entry.checkCondition) != 0);
    // A new caption changes the text only: the button keeps the size measured in AddButton, and a
    // bitmap is not looked up again.
    if (entry.dynamicCaption && !button.hasBitmap) {
      button.widget->setText(To_QString(Dynamic_Caption(entry.dynamicCaption)));
    }
  }
}

// All have one size: that of the last text button or of the first bitmap, whichever comes later.
// It grows only where it would cut a caption or a bitmap.
Size CDataBar::ButtonSize() const {
  constexpr int kSpareWidth = kTextMargins.width / 2;
  QSize last(0, 0);
  QSize needed(0, 0);
  bool bitmapSeen = false;
  for (const Button& button : buttons_) {
    const QSize wanted = To_QSize(button.wanted);
    if (!button.hasBitmap || !std::exchange(bitmapSeen, true)) last = wanted;
    // Texts can give up 12 pixels of their margin before they count as cut. With captions wanting
    // 80 and then 50, last is 50 wide and needed 68, so all buttons become 68 wide.
    needed = needed.expandedTo(button.hasBitmap ? wanted : QSize(wanted.width() - kSpareWidth, 0));
  }
  return From_QSize(last.expandedTo(needed));
}

// Worked out for a lying bar, and turned for an upright one.
void CDataBar::PlaceButtons() {
  auto turned = [this](const QRect& rect) {
    return look_.upright ? QRect(rect.topLeft().transposed(), rect.size().transposed()) : rect;
  };
  // For an upright bar a 60x24 button counts as 24x60 here, so the row advances by 24; turning the
  // finished place back gives 60x24 again, one below the other.
  const QSize size = turned({{}, To_QSize(ButtonSize())}).size();
  constexpr int kInset = kEdgeSize + kBorderSize;
  QPoint next(kInset, kInset);
  // Starting with the inset at the origin makes the union include the leading margin, so only the
  // trailing one is added at the end.
  QRect all(0, 0, kInset, kInset);
  for (const Button& button : buttons_) {
    // The flag does nothing on a button that already begins a row, and a button that breaks the
    // row gets no separator line.
    if ((button.entry->flags & kStartsRow) && next.x() != kInset) {
      next = {kInset, next.y() + size.height()};
    } else if (Follows_Separator(*button.entry)) {
      const QPoint top = next + QPoint(kSeparatorWidth / 2, kEdgeSize);
      separators_.push_back(turned({top, QSize(1, size.height() - 2 * kEdgeSize)}));
      next.rx() += kSeparatorWidth;
    }
    const QRect place = turned({next, size});
    button.widget->setGeometry(place);
    all |= place;
    next.rx() += size.width();
  }
  fixedSize_ = {all.width() + kInset, all.height() + kInset};
}

Size CDataBar::MeasureFreeSize() const {
  int textWidths = 0;
  int separators = 0;
  for (const Button& button : buttons_) {
    if (!button.hasBitmap) textWidths += button.wanted.width;
    if (Follows_Separator(*button.entry)) ++separators;
  }
  int width = textWidths + 2 * kEdgeSize + 2;
  if (bitmapSize_.isValid()) {
    const int bitmapButton = bitmapSize_.width() + kBitmapMargins.width;
    // With 16-pixel bitmaps, four buttons, no texts and one separator, this is 4 * 23 + 23 / 4 + 3
    // = 100, plus both edges; the division drops the fraction.
    width = static_cast<int>(buttons_.size()) * (bitmapButton + textWidths) + 2 * kEdgeSize +
            bitmapButton * separators / 4 + 3;
  }
  return {std::max(width, fixedSize_.width), fixedSize_.height};
}

QToolButton* CDataBar::ButtonOf(uint16_t command) const {
  for (const Button& button : buttons_) {
    // Where entries share a command, the first one wins.
    if (button.entry->command == command) return button.widget;
  }
  return nullptr;
}

void CDataBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  const QColor line = palette().color(QPalette::Mid);
  for (const QRect& separator : separators_) painter.fillRect(separator, line);
  if (!look_.bordered) return;
  painter.setPen(line);
  // Half a pixel inwards keeps the one-pixel outline within the widget: on a bar 100 wide it runs
  // from 0.5 to 99.5.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace kiv

/*
 * Builds a tab container from the pages and the strip that are handed to it, and switches between
 * the pages. AddPage and EndPage mark each page's range of control ids and SetTabStrip stores the
 * look; Create makes the window from them, so these calls must come first. Later changes of page
 * go through SelectPageIndex, which leaves the old page, swaps the shown ranges and enters the new
 * one. Program code runs along the way and can end the control, hence the repeated IsAlive tests.
 */
#include "kiv/controls/tabs/tab_container.h"

#include "kiv/controls/tabs/install.h"
#include "kiv/controls/tabs/tab_window.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/image_holder.h"
#include "kiv/look/named_font.h"
#include "kiv/look/user_images.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/look.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {
namespace {

// Of the strip's ObjectAttr::lookFlags
constexpr uint16_t kBitmaps = 0x0002;
constexpr uint16_t kTips = 0x0004;
constexpr uint16_t kIcons = 0x0008;
constexpr uint16_t kImageLeft = 0x0010;
constexpr uint16_t kLabelLeft = 0x0020;
constexpr uint16_t kFixedWidth = 0x0080;
constexpr uint16_t kButtons = 0x0100;
constexpr uint16_t kMultiLine = 0x0200;

// Of the container's ObjectContainer::flags2
constexpr uint16_t kLive = 0x1000;

constexpr int kIconSize = 16;

}  // namespace

void Install_Tabs() { Register_Control<CVentanaControlFichero>(ControlKind::TabContainer); }

// The range opens at the id after the last one given out and is closed by EndPage: with 7 as the
// last id the page starts at 8, and EndPage(12) makes it 8 to 12.
void CVentanaControlFichero::AddPage(ObjectPtr page) {
  pages_.push_back({.definition = std::move(page), .firstControl = Last_Control_Id() + 1});
}

void CVentanaControlFichero::EndPage(int lastControlId) {
  if (!pages_.empty()) pages_.back().lastControl = lastControlId;
}

void CVentanaControlFichero::SetTabStrip(ObjectPtr strip, EncodedCoord row, EncodedCoord column) {
  strip_ = std::move(strip);
  paddingRow_ = row;
  paddingColumn_ = column;
}

// Null before the window exists and when there are no pages, so one test covers both. The index
// needs no check here: it starts at 0, and SelectPageIndex stores only indexes it has checked.
const ObjectDef* CVentanaControlFichero::CurrentPageDefinition() const {
  return window_ != nullptr && !pages_.empty() ? pages_[current_].definition.get() : nullptr;
}

bool CVentanaControlFichero::HasTips() const { return strip_->attr.lookFlags & kTips; }

std::string CVentanaControlFichero::TipOf(size_t page) const {
  return Eval_Expr_Text(pages_[page].definition->attr.title).value;
}

TabHeaderStyle CVentanaControlFichero::HeaderStyle() const {
  const ObjectAttr& strip = strip_->attr;
  auto pixels = [&](int across, int down) {
    return QSize(GetVentana().CodeToPixels(Axis::X, across),
                 GetVentana().CodeToPixels(Axis::Y, down));
  };
  TabHeaderStyle style{.multiLine = (strip.lookFlags & kMultiLine) != 0,
                       .buttons = (strip.lookFlags & kButtons) != 0,
                       .fixedWidth = (strip.lookFlags & kFixedWidth) != 0,
                       .imageLeft = (strip.lookFlags & kImageLeft) != 0,
                       .labelLeft = (strip.lookFlags & kLabelLeft) != 0};
  // Both paddings must exceed 1 to count; otherwise the style keeps its default of 10 by 4 pixels.
  if (paddingRow_ > 1 && paddingColumn_ > 1) style.padding = pixels(paddingColumn_, paddingRow_);
  if (style.fixedWidth && strip.width > 0 && strip.height > 0)
    style.tabSize = pixels(strip.width, strip.height);
  return style;
}

QImage CVentanaControlFichero::ImageOf(const TabPage& page) const {
  if (page.imageName.empty()) return {};
  if (strip_->attr.lookFlags & kBitmaps) return Load_User_Image(page.imageName, ImageType::Bitmap);
  const QImage icon = Load_User_Image(page.imageName, ImageType::Icon);
  // A null image cannot be scaled and is passed on as it is. The proportions are kept, so a 32 by
  // 16 icon becomes 16 by 8.
  return icon.isNull()
             ? icon
             : icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void CVentanaControlFichero::CreateWindow() {
  const uint16_t flags = strip_->attr.lookFlags;
  std::vector<HeaderTab> tabs;
  for (size_t index = 0; index < pages_.size(); ++index) {
    TabPage& page = pages_[index];
    const ObjectAttr& attr = page.definition->attr;
    // Bitmaps win when both flags are set. The name is kept in the page, so that Unload can load
    // the image again without evaluating it.
    if (flags & (kBitmaps | kIcons))
      page.imageName = Eval_Expr_Text(flags & kBitmaps ? attr.image : attr.icon).value;
    // With tips the title is the tip, and the tab has a plain label.
    const std::string label = HasTips() ? attr.columnName : TipOf(index);
    page.accelerator = Mnemonic_Of(label);
    tabs.push_back({To_QString(label), ImageOf(page)});
  }
  window_ = MakeWindow<Our_CTabCtrl>(*this, TabHeader(HeaderStyle(), std::move(tabs)));
  // The font has to be on the window before Create arranges the header, which measures the labels
  // with it.
  font_ = Get_Style_Font(strip_->container.fontGroup,
                         Eval_Composite_Text(GetDefinition().container.fontStyle, ""));
  window_->setFont(font_->font);
  window_->LoadColors();
}

void CVentanaControlFichero::Create() {
  if (!strip_) return;
  CreateWindow();
  if (!IsAlive()) return;
  Ventana& form = GetVentana();
  const Point origin = ComputeOrigin();
  Place(Rect::At(origin, {ComputeWidth().value_or(0), ComputeHeight().value_or(0)}));
  form.ExtendLayout(Bounds());
  // Layout relies on these margins. A form designed 400 wide and a container ending at 380 give
  // 20; a container that reaches past the edge gives 0.
  if (!rightMargin_) rightMargin_ = std::max(form.GetDesignWidth() - Bounds().right, 0);
  if (!bottomMargin_) bottomMargin_ = std::max(form.GetDesignHeight() - Bounds().bottom, 0);
  // This settles the header's height, which is handed on with each page's controls below.
  window_->Header().Arrange(*window_);
  window_->show();

  for (size_t index = 0; index < pages_.size(); ++index) {
    const TabPage& page = pages_[index];
    BindPage(index);
    form.AssignControlRange(page.firstControl, page.lastControl, index == current_, window_,
                            window_->Header().Height());
  }
  // The control's own binding comes after the pages', because BindPage uses binding_ for each page
  // in turn and leaves it null.
  BindData(strip_->attr.label);
  if (GetDefinition().container.flags2 & kLive) Add_Live_Control(*this);
  SetPageActive(true);
}

// Each page has a binding of its own, beside the control's.
void CVentanaControlFichero::BindPage(size_t index) {
  TabPage& page = pages_[index];
  // Page 0 is bound with context 1 and page 1 with 2; the window's OnMessage takes the 1 off
  // again.
  BindData(page.definition->attr.label, static_cast<int64_t>(index) + kFirstPageContext);
  page.binding = std::exchange(binding_, nullptr);
}

void CVentanaControlFichero::Destroy() {
  for (TabPage& page : pages_) Unbind_Display(std::exchange(page.binding, nullptr));
  TabContainer::Destroy();
}

void CVentanaControlFichero::Unload() {
  if (window_ == nullptr) return;
  for (size_t index = 0; index < pages_.size(); ++index)
    window_->Header().SetImage(index, ImageOf(pages_[index]));
  window_->update();
}

void CVentanaControlFichero::ApplyStyle() {
  if (window_ != nullptr) window_->LoadColors();
}

// Unless it is given in percent, a size keeps the container's distance to the form's far edge.
void CVentanaControlFichero::Layout() {
  if (window_ == nullptr) return;
  const Point origin = ComputeOrigin();
  const Size form = GetVentana().UsableSize();
  const uint16_t placeFlags = GetDefinition().attr.placeFlags;
  // With 500 usable, an origin at 10 and a right margin of 20, the width is 470.
  const int width = placeFlags & kWidthInPercent ? ComputeWidth().value_or(0)
                                                 : form.width - origin.x - *rightMargin_;
  const int height = placeFlags & kHeightInPercent
                         ? ComputeHeight().value_or(0)
                         : form.height - origin.y - *bottomMargin_ - GetContainerTop();
  Place(Rect::At(origin, {std::max(width, 0), std::max(height, 0)}));
  window_->Header().Arrange(*window_);
}

void CVentanaControlFichero::Enter(TabPage& page) {
  // The flag is set before the event goes out, so a handler that leads back here does not raise it
  // a second time.
  if (!std::exchange(page.active, true))
    Dispatch_Object_Event(Handle(), *page.definition, kEventFocusIn);
}

bool CVentanaControlFichero::Leave(TabPage& page) {
  // A handler that answers kKeyTaken refuses, and the page stays active. A page that is not active
  // is not asked.
  if (page.active && Dispatch_Object_Event(Handle(), *page.definition, kEventClose) == kKeyTaken)
    return false;
  page.active = false;
  return true;
}

bool CVentanaControlFichero::SetPageActive(bool active) {
  if (CurrentPageDefinition() == nullptr) return true;
  if (!active) return Leave(pages_[current_]);
  Enter(pages_[current_]);
  return true;
}

void CVentanaControlFichero::SelectPageIndex(int64_t index) {
  if (window_ == nullptr || index < 0 || index >= std::ssize(pages_) ||
      index == static_cast<int64_t>(current_))
    return;
  const WaitCursor waiting;
  Ventana& form = GetVentana();
  if (!Leave(pages_[current_]) || !IsAlive()) return;

  // The focus leaves first, so that a field stores what was typed before its page goes.
  const WindowHandle focus = Focus_Window();
  if (focus != Handle() && Is_Within(focus, Handle())) Set_Focus(form.Handle());
  if (!IsAlive()) return;
  // A focus still pending on the form calls the change off, and the page that was left above is
  // entered again.
  if (form.GetFocusPending() != 0 && Is_Within(focus, Handle())) return Enter(pages_[current_]);

  // current_ still names the old page here, so its controls are hidden before the index moves on.
  form.ShowControlRange(pages_[current_].firstControl, pages_[current_].lastControl, false);
  current_ = static_cast<size_t>(index);
  Enter(pages_[current_]);
  if (!IsAlive()) return;
  form.ShowControlRange(pages_[current_].firstControl, pages_[current_].lastControl, true);
  if (!IsAlive()) return;
  // The focus moves into the new page unless it was on the header or the form itself, so the arrow
  // keys can go on from tab to tab.
  if (focus != Handle() && focus != form.Handle()) window_->FocusPage();
  form.UpdateSizingStyle();
  if (IsAlive()) form.ExchangeData(Exchange::Load);
  window_->update();
}

void CVentanaControlFichero::TurnPage(int step) {
  const int64_t count = std::ssize(pages_);
  // Adding the count keeps the dividend from going below zero: on the first of three pages, a step
  // of -1 gives (0 - 1 + 3) % 3 = 2.
  if (count > 0) SelectPageIndex((static_cast<int64_t>(current_) + step + count) % count);
}

int CVentanaControlFichero::FilterKey(KeyCode code) {
  const auto page = std::ranges::find_if(pages_, [&](const TabPage& candidate) {
    // The cast keeps a character above 127 from turning negative where char is signed, as it would
    // then match no code.
    return candidate.accelerator != 0 && static_cast<uint8_t>(candidate.accelerator) == code;
  });
  if (page == pages_.end()) return kKeyNotFound;
  // The key counts as taken even if the page is already current or the old one refuses to go.
  SelectPageIndex(page - pages_.begin());
  return kKeyTaken;
}

// Twice: programs rely on the page's procedures running again on what the first pass computed.
void CVentanaControlFichero::RedisplayPage() {
  if (CurrentPageDefinition() == nullptr) return;
  const WaitCursor waiting;
  Enter(pages_[current_]);
  for (int pass = 0; pass < 2 && IsAlive(); ++pass) {
    GetVentana().RedisplayControls(pages_[current_].firstControl, pages_[current_].lastControl);
  }
}

Redisplayed CVentanaControlFichero::RedisplayIfItem(const ObjectDef& item) {
  if (&item != &GetDefinition() && &item != CurrentPageDefinition()) return Redisplayed::No;
  RedisplayPage();
  return Redisplayed::AndRedrawn;
}

}  // namespace kiv

/*
 * Turns the messages, keys, clicks and focus changes that reach a tab container's window into
 * calls on its owner, and paints the header with the page below it. The owner holds the current
 * page; the window keeps the header, the resolved colours, the tab last pointed at and whether the
 * first focus is still due. Moving the focus can lead back into OnFocusGained, so the flags it
 * reads are cleared before Set_Focus is called.
 */
#include "kiv/controls/tabs/tab_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "kiv/controls/tabs/tab_container.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/tab_order.h"

namespace kiv {
namespace {

// The elements of the colour scheme that the controls on a page take from it.
constexpr std::pair<int, int> kInheritedElements[] = {
    {scheme::kGrid, scheme::kTicker},
    {scheme::kButtonHover, scheme::kCancelButtonClick},
    {scheme::kAcceptButtonDisabled, scheme::kCancelButtonDisabled},
    {scheme::kFieldModified, scheme::kFieldModified}};

}  // namespace

Our_CTabCtrl::Our_CTabCtrl(QWidget* parent, CVentanaControlFichero& owner, TabHeader header)
    : QWidget(parent), MessageTarget(this, owner.Id()), owner_(owner), header_(std::move(header)) {
  SetTabStop(true);
  setFocusPolicy(Qt::TabFocus);  // a click on a page's background leaves the focus alone
  setMouseTracking(true);
}

void Our_CTabCtrl::LoadColors() {
  ColorRequestList requests;
  Request_Pair(requests, colours_, scheme::kTabPage, SystemColour::WindowText,
               SystemColour::ButtonFace);
  for (const auto& [first, last] : kInheritedElements) {
    for (int element = first; element <= last; ++element)
      Request_Table_Element(requests, table_, element);
  }
  Resolve_Style(owner_.GetDefinition().container.style, requests);
  // paintEvent fills the page with this colour, so transparent is replaced by the form's own.
  if (colours_.back == kColourTransparent) colours_.back = owner_.GetVentana().BackColour();
  update();
}

void Our_CTabCtrl::FocusPage() {
  // Cleared first: with no control to take it, the focus goes to the header itself, and
  // OnFocusGained would otherwise call this again.
  firstFocusPending_ = false;
  const MessageTarget* first = Next_Tab_Stop(*this, nullptr);
  Set_Focus(first != nullptr ? first->Handle() : Handle());
}

std::optional<int64_t> Our_CTabCtrl::OnMessage(Message& message) {
  switch (message.number) {
    case VWM_FOCUS_CONTROL:
      owner_.SelectPageIndex(message.wParam - CVentanaControlFichero::kFirstPageContext);
      return 1;
    case VWM_REFRESH_LABEL: owner_.RedisplayPage(); return 1;
    case VWM_GET_COLOR_TABLE:
      if (auto* table = message.Payload<const ColourTable*>()) *table = &table_;
      return 1;
    // The form counts, so that unnamed blocks on different pages keep their layouts apart.
    case VWM_CONTAINER_NUMBER:
    case WM_COMMAND: return Send_Message(owner_.GetVentana().Handle(), message);
    default: return std::nullopt;
  }
}

bool Our_CTabCtrl::PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) {
  if (stroke.key == VK_TAB) {
    Send_Message(focus.Handle(), VWM_CLOSE_DROPDOWN);
    if (stroke.modifiers.control) owner_.TurnPage(stroke.modifiers.shift ? -1 : 1);
    // Of the Tab keys that end here, only those with Ctrl are taken. A plain Tab goes on to
    // FocusPage when the header has the focus and the page has a stop.
    if (stroke.modifiers.Any() || &focus != this || Next_Tab_Stop(*this, nullptr) == nullptr)
      return stroke.modifiers.control;
    FocusPage();
    return true;
  }
  if (stroke.key < VK_LEFT || stroke.key > VK_DOWN) return OfferKey(stroke, focus);
  if (&focus != this || stroke.modifiers.Any() || stroke.key == VK_UP || stroke.key == VK_DOWN)
    return false;
  // Past either end the index names no page and is ignored, so the arrows do not go round as
  // TurnPage does.
  owner_.SelectPageIndex(static_cast<int64_t>(owner_.CurrentPage()) +
                         (stroke.key == VK_LEFT ? -1 : 1));
  return true;
}

bool Our_CTabCtrl::OfferKey(const KeyStroke& stroke, MessageTarget& focus) {
  if (stroke.IsModifierKey() || stroke.key == VK_NONE) return false;
  const KeyCode code = Compose_Key_Code(stroke.key);
  if (Is_Handled(owner_.FireEvent(code))) return true;
  // Beyond the container's own event only Enter goes on to the form, and not when the focused
  // control answers that it keeps that key.
  if (code != VK_RETURN || (&focus != this && Send_Message(focus.Handle(), VWM_KEEPS_ENTER) != 0))
    return false;
  return Is_Handled(owner_.GetVentana().DispatchKey(code, stroke.source));
}

void Our_CTabCtrl::OnFocusGained(WindowHandle previous) {
  update();
  Ventana& form = owner_.GetVentana();
  const bool cameBackwards = form.IsBackTab();
  // Read and reset at once, so that the next focus change does not count as backwards too.
  form.SetBackTab(false);
  if (cameBackwards) {
    PassFocusBackwards(previous);
  } else if (firstFocusPending_) {
    FocusPage();
  }
}

// Shift+Tab does not stop at the header: from the page it leaves, and from outside it enters the
// page at its end.
void Our_CTabCtrl::PassFocusBackwards(WindowHandle previous) {
  firstFocusPending_ = false;
  const MessageTarget* next = nullptr;
  if (Is_Within(previous, Handle())) {
    next = Next_Tab_Stop(owner_.GetVentana(), this, Direction::Backward);
  }
  // Coming from outside, or with no other stop before the header, the focus goes to the page's
  // last stop; without one it stays on the header.
  if (next == nullptr || next == this) next = Next_Tab_Stop(*this, nullptr, Direction::Backward);
  if (next != nullptr) Set_Focus(next->Handle());
}

void Our_CTabCtrl::mousePressEvent(QMouseEvent* event) {
  const auto tab = header_.TabAt(event->pos());
  if (!tab || event->button() != Qt::LeftButton) return event->ignore();
  firstFocusPending_ = false;
  // Otherwise a click could be taken for Shift+Tab and the focus passed on.
  owner_.GetVentana().SetBackTab(false);
  if (*tab == owner_.CurrentPage()) Set_Focus(Handle());
  owner_.SelectPageIndex(static_cast<int64_t>(*tab));
}

void Our_CTabCtrl::mouseMoveEvent(QMouseEvent* event) {
  const auto tab = header_.TabAt(event->pos());
  // The tip is renewed only when the mouse crosses to another tab, since its text is evaluated
  // each time.
  if (!owner_.HasTips() || std::exchange(tipTab_, tab) == tab) return;
  const std::string text = tab ? owner_.TipOf(*tab) : "";
  if (ToolTip* tip = IsAlive() ? owner_.GetVentana().EnsureToolTip() : nullptr) {
    tab ? tip->AddTool(Handle(), text) : tip->RemoveTool(Handle());
  }
}

void Our_CTabCtrl::paintEvent(QPaintEvent*) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, To_QColor(colours_.back));
  colours.setColor(QPalette::WindowText, To_QColor(colours_.text));
  QPainter painter(this);
  header_.Paint(painter, *this, colours, owner_.CurrentPage(), Focus_Window() == Handle());
  // Last, because the header's painting has just filled the page area.
  owner_.GetVentana().PaintContainerControls(painter, this);
}

}  // namespace kiv

/*
 * Shows short texts in two pop-up windows that take turns. Show_Tip drops repeats, takes the older
 * window, makes it the current one in `state` and lets it wrap, place and show the text; the other
 * entry points only choose the window to show it beside. Show_At and Hide then report to the main
 * window. Tips are kept by handle and looked up at each use, so one that was destroyed is simply
 * replaced by a new one.
 */
#include "kiv/dialogs/tips.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "kiv/forms/window_list.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/logical_font.h"
#include "kiv/toolkit/message.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr Colour kTipYellow = Rgb(255, 255, 112);
constexpr int kBelowPointer = 32;
constexpr int kTallAnchorLines = 4;
constexpr std::string_view kWordEnds = " ,.-\t";

// The last text and window serve only to recognise a repeated request. The anchor waits for the
// next Show_Tip_Message.
struct TipState {
  std::array<WindowHandle, 2> tips{};  // the current one first
  std::string lastText;
  WindowHandle lastWindow = WindowHandle::None;
  WindowHandle anchor = WindowHandle::None;
};

TipState state;

// A long text gets a column that widens slowly with its length.
int Width_Limit(int textWidth) {
  constexpr int kWidestUnwrapped = 300;
  constexpr int kColumnWidth = 320;
  constexpr int kColumnGrowth = 20;
  const int width = textWidth + 4 * kBorderSize;
  if (width <= kWidestUnwrapped) return width;
  // The division is whole: a width of 310 gives 320 + 20 * 1 = 340, and 650 gives 320 + 20 * 2 =
  // 360.
  return std::min(kColumnWidth + kColumnGrowth * (width / kWidestUnwrapped),
                  Monitors().front().workArea.Width());
}

// The piece includes its end character: "ab cd" cut at a space gives "ab " and leaves "cd".
// Without an end character it is the whole rest. At least one character goes each time, so the
// loops in Wrap come to an end.
std::string_view Take_Through(std::string_view& text, std::string_view ends) {
  const std::string_view piece = text.substr(0, Copy_Until_In_Set(text, ends).size() + 1);
  text.remove_prefix(piece.size());
  return piece;
}

// The main window's status bar says what the newest tip on the screen says, and its idle message
// when none shows.
void Tell_Main_Window() {
  const WindowHandle main = Main_Window_Handle();
  if (!Is_Alive(main)) return;
  const std::vector<const CTip*> shown = Shown_Tips();
  Message message{.number = WM_SETMESSAGESTRING};
  if (shown.empty()) {
    message.wParam = kIdleMessage;
  } else {
    message.payload = shown.front()->StatusText();
  }
  Send_Message(main, message);
}

// Without a window the anchor is an empty rectangle below the pointer. Its height of 0 makes
// Show_At put the tip at its bottom edge, clear of the pointer.
Rect Anchor_Rect(const MessageTarget* window) {
  if (window) return Screen_Rect_Of(window->Widget());
  return Rect::At(Cursor_Position(), {}).MovedBy(0, kBelowPointer);
}

}  // namespace

CTip::CTip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), MessageTarget(this) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(Make_Font(Default_Logical_Font()));
}

// A text with line feeds is split only there, however wide its lines are, and the widest is the
// answer. Any other text is wrapped at word ends, and the answer is the limit even if the lines
// are shorter.
int CTip::Wrap(std::string_view text) {
  lines_.clear();
  if (text.find('\n') != std::string_view::npos) {
    int widest = 0;
    while (!text.empty()) {
      lines_.emplace_back(Trim_Line_Ends(Take_Through(text, "\n")));
      widest = std::max(widest, Text_Width(font(), lines_.back()));
    }
    return widest;
  }

  const int limit = Width_Limit(Text_Width(font(), text));
  lines_.emplace_back();
  while (!text.empty()) {
    const std::string word(Take_Through(text, kWordEnds));
    // The borders added in Width_Limit keep a short text below this threshold and so on one line.
    // An empty line takes its word whatever the width, so a very wide word leaves no empty line
    // before it.
    if (!lines_.back().empty() && Text_Width(font(), lines_.back() + word) >= limit - kBorderSize) {
      lines_.emplace_back();
    }
    // Of two spaces at a break, the second would begin the new line and indent it, so it is
    // dropped. The first line keeps its leading spaces.
    const bool indentsWrappedLine = word == " " && lines_.size() > 1 && lines_.back().empty();
    if (!indentsWrappedLine) lines_.back() += word;
  }
  return limit;
}

void CTip::Show_At(const Rect& anchor, std::string_view text) {
  // Read before hide(), so that an empty text reports to the main window only if a tip really went
  // away.
  const bool wasShown = isVisible();
  hide();
  if (text.empty() || text == " ") {
    if (wasShown) Tell_Main_Window();
    return;
  }

  const int lineHeight = fontMetrics().lineSpacing();
  const int width = Wrap(text) + 2 * kDialogFrameSize;
  const int height = static_cast<int>(lines_.size()) * lineHeight + 2 * kDialogFrameSize;
  const int x = (anchor.left + anchor.right) / 2;
  const int y = anchor.Height() < kTallAnchorLines * lineHeight ? anchor.bottom
                                                                : (anchor.top + anchor.bottom) / 2;
  const Rect screen = Virtual_Screen();
  setGeometry(std::min(x, screen.right - width), std::min(y, screen.bottom - height), width,
              height);
  // For the window manager and screen readers, which do not read what is painted.
  setWindowTitle(To_QString(text));
  show();
  // Tell_Main_Window looks for visible tips and reads their status text, so both show() and this
  // text must come before it. "one\r\ntwo" becomes "one two".
  statusText_ = text;
  std::ranges::replace(statusText_, '\n', ' ');
  std::erase(statusText_, '\r');
  Tell_Main_Window();
}

void CTip::Hide() {
  if (!isVisible()) return;
  hide();
  Tell_Main_Window();
}

void CTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(System_Colour(SystemColour::WindowFrame)));
  painter.fillRect(rect().adjusted(kBorderSize, kBorderSize, -kBorderSize, -kBorderSize),
                   To_QColor(kTipYellow));
  painter.setPen(Qt::black);
  // drawText takes the baseline, not the top of the line, hence the ascent.
  int baseline = kDialogFrameSize + fontMetrics().ascent();
  for (const std::string& line : lines_) {
    painter.drawText(kDialogFrameSize, baseline, To_QString(line));
    baseline += fontMetrics().lineSpacing();
  }
}

void CTip::mousePressEvent(QMouseEvent*) { Hide(); }

void Show_Tip(WindowHandle window, std::string_view text) {
  const MessageTarget* anchor = Find_Target(window);
  // None means the pointer, but a handle whose window is gone shows nothing.
  if (window != WindowHandle::None && !anchor) return;
  CTip* previous = Find_Window<CTip>(state.tips[0]);
  const bool repeats = text == state.lastText && window == state.lastWindow;
  // A repeat is ignored only while its tip is still up; once that is hidden, the same text shows
  // again.
  if (repeats && previous && previous->isVisible()) return;

  CTip* tip = Find_Window<CTip>(state.tips[1]);
  if (!tip) {
    if (!Is_Alive(Main_Window_Handle())) return;
    tip = new CTip;
  }
  // Tips {A, B} become {B, A}. This comes before Show_At, whose report to the main window takes
  // the first visible tip in this order.
  state.tips = {tip->Handle(), state.tips[0]};
  state.lastText = text;
  state.lastWindow = window;

  tip->Show_At(Anchor_Rect(anchor), text);
  // The previous tip stays up unless the new one overlaps it.
  if (previous && previous->geometry().intersects(tip->geometry())) previous->Hide();
}

void Show_Tip_At(std::string_view text, WindowHandle window) {
  Show_Tip(window != WindowHandle::None ? window : Focus_Window(), text);
}

void Show_Tip_At_Cursor(std::string_view text) { Show_Tip(WindowHandle::None, text); }

void Show_Tip_Message(std::string_view text) {
  WindowHandle window = Set_Tip_Anchor(WindowHandle::None);
  if (window == WindowHandle::None) window = Focus_Window();
  // Unlike Show_Tip_At, this shows nothing when no window has the focus, instead of falling back
  // to the pointer.
  if (window != WindowHandle::None) Show_Tip(window, text);
}

WindowHandle Set_Tip_Anchor(WindowHandle window) { return std::exchange(state.anchor, window); }

void Hide_Tips() {
  for (WindowHandle handle : state.tips) {
    if (CTip* tip = Find_Window<CTip>(handle)) tip->Hide();
  }
}

void Destroy_Tips() {
  // The state is emptied first, so whatever runs while the windows are destroyed finds no tips.
  // The old state lives until the loop ends, because the loop holds on to its member.
  for (WindowHandle handle : std::exchange(state, {}).tips) {
    if (MessageTarget* tip = Find_Target(handle)) Destroy_Window(*tip);
  }
}

std::vector<const CTip*> Shown_Tips() {
  std::vector<const CTip*> shown;
  for (WindowHandle handle : state.tips) {
    const CTip* tip = Find_Window<CTip>(handle);
    if (tip && tip->isVisible()) shown.push_back(tip);
  }
  return shown;
}

}  // namespace kiv

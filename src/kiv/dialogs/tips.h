// The small yellow pop-ups that carry short messages, without taking the focus. There are two, used
// in turn, so that one can appear while the last is still being read. GUI thread only.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/toolkit/message_target.h"

namespace kiv {

class CTip : public QWidget, public MessageTarget {
 public:
  CTip();

  // Below the anchor, which is on the screen, or in its middle when it is tall. While a tip shows,
  // the main window's status bar shows its text; once none shows, the bar's idle message.
  void Show_At(const Rect& anchor, std::string_view text);
  void Hide();

  // The text on one line, as the status bar shows it.
  const std::string& StatusText() const { return statusText_; }

  // As it is shown, after wrapping.
  const std::vector<std::string>& Lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Answers the width of the text.
  int Wrap(std::string_view text);

  std::vector<std::string> lines_;
  std::string statusText_;
};

// Beside the window, or with None under the pointer. Nothing shows without a main window.
void Show_Tip(WindowHandle window, std::string_view text);

// With None, beside the focus window.
void Show_Tip_At(std::string_view text, WindowHandle window = WindowHandle::None);
void Show_Tip_At_Cursor(std::string_view text);

// Beside the anchor, which it uses up, or else the focus window.
void Show_Tip_Message(std::string_view text);
// Answers the previous one.
WindowHandle Set_Tip_Anchor(WindowHandle window);

void Hide_Tips();
void Destroy_Tips();

// Those on the screen, the newest first.
std::vector<const CTip*> Shown_Tips();

}  // namespace kiv

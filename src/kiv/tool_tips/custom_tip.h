// The program's own tip: a text or a small table under its tool, which the pointer may enter.
#pragma once

#include <optional>
#include <vector>

#include "kiv/forms/tool_tips.h"
#include "kiv/tool_tips/tip_picture.h"
#include "kiv/tool_tips/tip_window.h"

namespace kiv {

class Ventana;

class CustomToolTipPlain : public CustomToolTip, public TipWindow {
 public:
  explicit CustomToolTipPlain(Ventana& form) : form_(form) {}

  void AddTool(WindowHandle window, std::string_view text, int seconds, int delay) override;
  std::string GetToolText(WindowHandle window) const override;
  // It replaces the rectangle tool before it.
  void AddRectTool(const CustomTipRequest& request) override;
  void Relay(std::chrono::milliseconds delay, bool showNow) override;
  bool Dismiss() override;

  // Of the tip that shows, or that showed last.
  const std::string& ShownText() const { return shownText_; }
  const TipPicture& Picture() const { return picture_; }

  void OnTimer(int id) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Tool {
    WindowHandle window = WindowHandle::None;  // none for the rectangle tool
    Rect area;
    std::string text;
    int seconds = -1;
  };

  void Register(Tool tool, int delay);
  void Forget(WindowHandle window);
  const Tool* Find(WindowHandle window) const;
  Rect ScreenRect(const Tool& tool) const;

  void CheckHover(bool showNow);
  void Show(const Tool& tool);
  void Close();
  void CloseUntilPointerMoves();
  void CheckLeaving();
  void CountRestingTime();

  Ventana& form_;
  std::vector<Tool> tools_;
  std::optional<std::chrono::milliseconds> delayOverride_;

  std::optional<WindowHandle> current_;  // the window of the tool whose tip shows
  std::string shownText_;
  TipPicture picture_;

  Point relayedPointer_;
  int movements_ = 0;
  bool pointerHasLeft_ = false;
  Point restingPoint_;
  std::chrono::milliseconds restingTime_{};
  std::chrono::milliseconds displayTime_{};  // 0: until the pointer leaves
  bool closedAtRestingPoint_ = false;
};

}  // namespace kiv

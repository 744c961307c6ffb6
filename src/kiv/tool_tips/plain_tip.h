// The ordinary tip of a form's controls: a text under the pointer, once that has come to rest.
#pragma once

#include <map>

#include "kiv/forms/tool_tips.h"
#include "kiv/look/colour_requests.h"
#include "kiv/tool_tips/tip_window.h"

namespace kiv {

class Ventana;

class Our_CToolTip : public ToolTip, public TipWindow {
 public:
  explicit Our_CToolTip(Ventana& form) : form_(form) {}

  void AddTool(WindowHandle window, std::string_view text) override;
  void RemoveTool(WindowHandle window) override;
  void SetInitialDelay(std::chrono::milliseconds delay) override { delay_ = delay; }
  void SetAutoPopTime(std::chrono::milliseconds time) override { autoPopTime_ = time; }
  void Relay(const MouseInput& input) override;

  const QString& ShownText() const { return shownText_; }

  void OnTimer(int id) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WindowHandle ToolAt(Point onScreen) const;
  void PointAt(WindowHandle tool);
  void PopUp();
  void PopDown();

  Ventana& form_;
  std::map<WindowHandle, std::string> tools_;
  std::chrono::milliseconds delay_{300};
  std::chrono::milliseconds autoPopTime_{5000};
  WindowHandle pointedTool_ = WindowHandle::None;
  bool spent_ = false;  // it has had its turn, until the pointer leaves the tool
  Point pointer_;
  QString shownText_;
  ColourPair colours_;
};

}  // namespace kiv

// The tool bar inside a form: docked at one of its edges, or placed like any other control.
#pragma once

#include "kiv/forms/control.h"
#include "kiv/tool_bars/data_bar.h"

namespace kiv {

class Own_ToolBar;

class CVentanaToolBar : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  void Create() override;
  void Redisplay(int argument = 0) override;
  void Unload() override;
  void Layout() override { RepositionDocked(); }
  // `id` is a menu command.
  bool OnCommand(int id, int notification) override;

 private:
  bool IsFree() const;
  void BuildWindow();
  void UpdateVisibility();
  // Places all of the form's docked bars, and works out the margins that they take.
  void RepositionDocked();
  void Dock(Rect& room, ToolBarMargins& margins);

  Own_ToolBar* bar_ = nullptr;
  ObjectPtr menu_;
};

class Own_ToolBar : public CDataBar, public MessageTarget {
 public:
  Own_ToolBar(QWidget* parent, CVentanaToolBar& owner, Look look);

  std::optional<int64_t> OnMessage(Message& message) override;

 private:
  void RunCommand(uint16_t command);

  CVentanaToolBar& owner_;
  uint16_t lastCommand_ = 0;
};

}  // namespace kiv

// Builds a form's controls from its definition. Each control class registers itself from its
// subsystem's Install function:
//
//   Register_Control<CVentanaControlTexto>(ControlKind::Label);
//   Register_Control<CVentanaControlBoton>(ControlKind::CheckBox, ButtonVariant::Check);
#pragma once

#include <functional>
#include <memory>

#include "kiv/forms/control.h"

namespace kiv {

// The class of a Ticker and of a TabContainer derives from the one of that name in control_kinds.h.
enum class ControlKind {
  Label,
  Field,
  PushButton,
  RadioButton,
  CheckBox,
  GroupBox,
  ToolBar,
  Ticker,
  Block,
  TabContainer,
  Chart,
};

using ControlMaker = std::function<std::unique_ptr<CVentanaControl>(ControlSite)>;

// Replaces an earlier maker of the kind.
void Register_Control_Maker(ControlKind kind, ControlMaker maker);

template <typename Control, typename... Args>
void Register_Control(ControlKind kind, Args... args) {
  Register_Control_Maker(kind, [args...](ControlSite site) {
    return std::make_unique<Control>(std::move(site), args...);
  });
}

// Adds the controls to the form, without their windows, and subscribes it to its events.
void Build_Controls(Ventana& form);

}  // namespace kiv

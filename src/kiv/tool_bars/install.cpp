/*
 * Fills the control factory's slot for tool bars and the form hook that opens a tool-bar window.
 */
#include "kiv/tool_bars/install.h"

#include "kiv/forms/control_factory.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/tool_bars/tool_bar.h"
#include "kiv/tool_bars/tool_bar_window.h"

namespace kiv {

void Install_Tool_Bars() {
  Register_Control<CVentanaToolBar>(ControlKind::ToolBar);
  Form_Hooks().openToolBarWindow = VentanaSimple_New;
}

}  // namespace kiv

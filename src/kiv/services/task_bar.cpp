// The groups of the task bar: the windows of one running program stand together, apart from those
// of any other program, which would otherwise all be the run-time's.
#include <fmt/format.h>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/services/install.h"
#include "kiv/services/x_server.h"

namespace kiv {
namespace {

// A task bar groups windows by their class, which the window manager reads as a window is mapped.
// The group is named after the program's first window, whose id no other window of the display
// has. Only the first window and those that stand on the desktop by themselves get a button of
// their own; the others belong to the main window.
void Name_Task_Bar_Group(Ventana& form) {
  xcb_connection_t* server = X_Connection();
  const Ventana* main = Main_Ventana();
  const bool first = form.IsMain() || main == nullptr;
  if (server == nullptr ||
      !(first || form.GetDefinition().container.flags2 & window_flags::kDesktopOwned)) {
    return;
  }
  const std::string group = fmt::format("KivApp{}", (first ? form : *main).winId());
  // The instance and the class, each ended by a zero byte.
  const std::string name = group + '\0' + group + '\0';
  xcb_change_property(server, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(form.winId()),
                      XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, name.size(), name.data());
  xcb_flush(server);
}

}  // namespace

void Install_Task_Bar_Groups() { Form_Hooks().nameTaskBarGroup = Name_Task_Bar_Group; }

}  // namespace kiv

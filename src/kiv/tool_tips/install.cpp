#include "kiv/tool_tips/install.h"

#include "kiv/forms/form_hooks.h"
#include "kiv/tool_tips/custom_tip.h"
#include "kiv/tool_tips/plain_tip.h"

namespace kiv {

void Install_Tool_Tips() {
  FormHooks& hooks = Form_Hooks();
  hooks.makeToolTip = [](Ventana& form) { return std::make_unique<Our_CToolTip>(form); };
  hooks.makeCustomToolTip = [](Ventana& form) {
    return std::make_unique<CustomToolTipPlain>(form);
  };
}

}  // namespace kiv

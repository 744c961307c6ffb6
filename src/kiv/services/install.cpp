#include "kiv/services/install.h"

#include "kiv/services/clipboard.h"
#include "kiv/services/keys.h"
#include "kiv/services/launching.h"
#include "kiv/services/single_instance.h"
#include "kiv/services/sound.h"
#include "qz/builtins/shortcuts/shortcuts.h"
#include "qz/builtins/system_info/system_information.h"

namespace kiv {

void Install_Desktop_Services() {
  Install_Single_Instance();
  Install_Launching();
  Install_Tray_Icons();
  Install_App_Bars();
  Install_Task_Bar_Groups();
  Install_Keys();
  Install_Clipboard();
  Install_Sound();
  Install_Window_Builtins();
  Install_Shortcut_Builtins();
  Install_System_Information();
  Install_Screen_Sections();
  Install_Network_Facts();
}

}  // namespace kiv

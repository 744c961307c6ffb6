/*
 * Connects the window code to the rest of the program: it registers the statements, then fills the
 * hook tables for windows, records and forms. The small functions above the installer adapt
 * signatures where a hook's parameters differ from those of the service behind it.
 */
#include "kiv/window_services/install.h"

#include <QImage>

#include "db/record_hooks.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/look/own_pictures.h"
#include "kiv/look/user_images.h"
#include "kiv/window_services/control_services.h"
#include "kiv/window_services/window_statements.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

// A window of another program is found with a handle, not an object number, so it counts as not
// found here.
std::optional<ObjectId> Definition_Titled(std::string_view title) {
  const auto window = Find_Window_By_Title(title);
  if (!window || window->kind != WindowTarget::Kind::Definition) return std::nullopt;
  return window->number;
}

void Switch_Effects(uint16_t label, bool on) {
  Control_Send_Guarded(label, VWM_SWITCH_EFFECTS, on, label);
}

// The service works with signed numbers, so the record is converted on the way in and out. After
// an error the caller gets back the number it gave.
RuntimeError Selected_Record(uint16_t label, bool first, uint32_t& record) {
  auto value = static_cast<int32_t>(record);
  const RuntimeError error =
      Control_Query_Selected(label, first ? kQueryFirstSelected : kQueryNextSelected, value);
  record = static_cast<uint32_t>(value);
  return error;
}

}  // namespace

void Install_Window_Services() {
  Register_Window_Statements();
  Register_Object_Statements();

  WindowHooks& hooks = Window_Hooks();
  hooks.findWindowByTitle = Definition_Titled;
  hooks.enableControl = Switch_Effects;
  hooks.closeWindowsOfModule = Close_Windows_Of_Module;
  hooks.reloadImages = Reload_Window_Images;
  // The setting's new value is not used here; any call refreshes the icons of all open forms.
  On_Env_Setting("QZUICON", [](std::string_view) { Refresh_Window_Icons(); });

  Record_Hooks().selectionSource = Control_First_Selected;
  Record_Hooks().selectedRecord = Selected_Record;

  Form_Hooks().loadIcon = [](std::string_view name) {
    return Load_User_Image(name, ImageType::Icon);
  };
  Form_Hooks().defaultIcon = [](int pixels) {
    return Own_Picture(OwnPicture::Application, pixels);
  };
}

}  // namespace kiv

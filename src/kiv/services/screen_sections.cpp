// The sections of system information that need a display.
#include <fmt/format.h>

#include <QApplication>
#include <QPointingDevice>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "kiv/services/install.h"
#include "kiv/services/x_server.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/toolkit.h"
#include "qz/builtins/system_info/system_information.h"

namespace kiv {
namespace {

constexpr uint8_t kLeftButton = 1;
constexpr size_t kFirstWheelButton = 4;

std::string_view Yes_Or_No(bool yes) { return yes ? "Yes" : "No"; }

bool Underlines_Menu_Keys() {
  return QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut) != 0;
}

void SysInfo_Monitors(SysInfoTable& table) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  table.AddNumber("mon_number_monitors", static_cast<int32_t>(screens.size()));
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) {
    return Trace_Missing_Value("mon",
                               "Error to get information about the display devices in a system.");
  }
  const Rect area = From_QRect(primary->availableGeometry());
  const QSize pixels = primary->size() * primary->devicePixelRatio();
  table.AddText("mon_work_area_primary_display", fmt::format("L={}, T={}, R={}, B={}", area.left,
                                                             area.top, area.right, area.bottom));
  table.AddText("mon_current_monitor_name", From_QString(primary->name()));
  table.AddText("mon_current_monitor_description",
                From_QString((primary->manufacturer() + ' ' + primary->model()).trimmed()));
  table.AddNumber("mon_current_display_settings_width_in_pixels", pixels.width());
  table.AddNumber("mon_current_display_settings_height_in_pixels", pixels.height());
  table.AddNumber("mon_current_display_settings_bits_x_pixel", primary->depth());
  table.AddNumber("mon_current_display_settings_display_frequency", qRound(primary->refreshRate()));
  const auto likePrimary = [&](const QScreen* screen) {
    return screen->depth() == primary->depth();
  };
  table.AddText("mon_all_display_monitors_have_same_color_format",
                Yes_Or_No(std::ranges::all_of(screens, likePrimary)));
}

void Add_Pointer_Settings(SysInfoTable& table, xcb_connection_t* server) {
  const auto map =
      Own_Reply(xcb_get_pointer_mapping_reply(server, xcb_get_pointer_mapping(server), nullptr));
  if (map && map->map_len > 0) {
    table.AddText("mou_mouse_wheel_present", Yes_Or_No(map->map_len >= kFirstWheelButton));
    table.AddText("mou_buttons_swapped",
                  Yes_Or_No(*xcb_get_pointer_mapping_map(map.get()) != kLeftButton));
  }
  const auto control =
      Own_Reply(xcb_get_pointer_control_reply(server, xcb_get_pointer_control(server), nullptr));
  if (!control) return;
  table.AddText("mou_threshold", fmt::format("{0} and {0}", control->threshold));
  table.AddNumber("mou_acceleration",
                  control->acceleration_numerator > control->acceleration_denominator);
}

void SysInfo_Mouse(SysInfoTable& table) {
  const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
  table.AddText("mou_mouse_present", Yes_Or_No(mouse != nullptr));
  table.AddNumber("mou_number_buttons", mouse != nullptr ? mouse->buttonCount() : 0);
  if (xcb_connection_t* server = X_Connection()) {
    Add_Pointer_Settings(table, server);
  } else {
    Trace_Missing_Value("mou",
                        "Error to retrieve the two mouse threshold (limite, umbral) values and the "
                        "mouse acceleration.");
  }
  Trace_Missing_Value("mou", "Error to get the current mouse speed.");
  // The X server draws no trails behind the pointer.
  table.AddText("mou_trails", "Disable");
}

// The server presents every keyboard as that one.
void SysInfo_Keyboard(SysInfoTable& table) {
  table.AddText("kb_info_keyboard", "IBM enhanced (101- or 102-key) keyboard");
  table.AddText("kb_menu_keys_underlined",
                Underlines_Menu_Keys()
                    ? "Menu access keys are always underlined"
                    : "Keys are underlined only when the menu is activated by the keyboard");
}

void SysInfo_Display_Effects(SysInfoTable& table) {
  const auto add = [&](std::string_view name, bool on) {
    table.AddText(name, on ? "Enabled" : "Disabled");
  };
  const QStyle& style = *QApplication::style();
  add("dp_UI_effects", QApplication::isEffectEnabled(Qt::UI_General));
  add("dp_hot_tracking_user_interface_elements",
      style.styleHint(QStyle::SH_MenuBar_MouseTracking) != 0);
  add("dp_smooth_scrolling_effect_for_list_boxes",
      style.styleHint(QStyle::SH_ItemView_ScrollMode) != 0);
  add("dp_menu_access_keys_always_underlined", Underlines_Menu_Keys());
  add("dp_fade_effect", QApplication::isEffectEnabled(Qt::UI_FadeMenu));
  // These are the window manager's, and it does not tell.
  Trace_Missing_Value("dp", "Error to get information about the cursor has a shadow around it.");
  Trace_Missing_Value(
      "dp", "Error to get information about the gradient effect for window title bars is enabled.");
  Trace_Missing_Value("dp", "Error to get information about the drop shadow effect is enabled.");
}

template <void (*Collect)(SysInfoTable&)>
Collected With_A_Display(SysInfoTable& table) {
  if (!Start_Toolkit()) return Collected::Partly;
  Collect(table);
  return Collected::Whole;
}

}  // namespace

void Install_Screen_Sections() {
  Add_SysInfo_Section({"monitor", "mon", "monitor", With_A_Display<SysInfo_Monitors>});
  Add_SysInfo_Section({"mouse", "mou", "mouse", With_A_Display<SysInfo_Mouse>});
  Add_SysInfo_Section({"keyboard", "kb", "keyboard", With_A_Display<SysInfo_Keyboard>});
  Add_SysInfo_Section({"display", "dp", "display", With_A_Display<SysInfo_Display_Effects>});
}

}  // namespace kiv

// The sections of system information that need a display.
#include <fmt/format.h>

#include <QApplication>
#include <QPointingDevice>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>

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

// Windows tells the pointer's speed in twenty steps, of which the tenth moves it as far as the hand
// moves the device, and the steps below and above scale that by these factors.
constexpr double kSpeedFactors[] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 2.0 / 8, 3.0 / 8, 4.0 / 8, 5.0 / 8,
                                    6.0 / 8,  7.0 / 8,  1.0,     1.25,    1.5,     1.75,    2.0,
                                    2.25,     2.5,      2.75,    3.0,     3.25,    3.5};

// The step whose factor is nearest.
int32_t Speed_Step(double factor) {
  const auto nearest = std::ranges::min_element(
      kSpeedFactors, {}, [&](double step) { return std::abs(step - factor); });
  return static_cast<int32_t>(nearest - std::begin(kSpeedFactors)) + 1;
}

xcb_atom_t Atom_Named(xcb_connection_t* server, std::string_view name) {
  const auto atom = Own_Reply(
      xcb_intern_atom_reply(server, xcb_intern_atom(server, 0, name.size(), name.data()), nullptr));
  return atom ? atom->atom : XCB_NONE;
}

// Shadows under menus and tips are drawn by a compositing manager, when one runs.
bool Desktop_Is_Composited(xcb_connection_t* server) {
  const xcb_atom_t selection = Atom_Named(server, "_NET_WM_CM_S0");
  if (selection == XCB_NONE) return false;
  const auto owner = Own_Reply(
      xcb_get_selection_owner_reply(server, xcb_get_selection_owner(server, selection), nullptr));
  return owner && owner->owner != XCB_NONE;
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
  if (!control || control->acceleration_denominator == 0) {
    Trace_Missing_Value("mou",
                        "Error to retrieve the two mouse threshold (limite, umbral) values and the "
                        "mouse acceleration.");
    Trace_Missing_Value("mou", "Error to get the current mouse speed.");
    return;
  }
  // The server has one threshold, past which it multiplies the motion by one factor: that is
  // Windows' first threshold and its first level of acceleration. It never multiplies again past a
  // second threshold, so that one is 0, as Windows gives it when there is none.
  const double factor =
      static_cast<double>(control->acceleration_numerator) / control->acceleration_denominator;
  table.AddText("mou_threshold", fmt::format("{} and 0", control->threshold));
  table.AddNumber("mou_acceleration", factor > 1 ? 1 : 0);
  table.AddNumber("mou_speed", Speed_Step(factor));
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
    Trace_Missing_Value("mou", "Error to get the current mouse speed.");
  }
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
  if (xcb_connection_t* server = X_Connection()) {
    add("dp_drop_shadow_effect", Desktop_Is_Composited(server));
  } else {
    Trace_Missing_Value("dp", "Error to get information about the drop shadow effect is enabled.");
  }
  // Linux cannot answer these two: the pointer's look is its theme's pictures, and title bars are
  // the window manager's drawing, and neither has a setting that a program can read.
  Trace_Missing_Value("dp", "Error to get information about the cursor has a shadow around it.");
  Trace_Missing_Value(
      "dp", "Error to get information about the gradient effect for window title bars is enabled.");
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

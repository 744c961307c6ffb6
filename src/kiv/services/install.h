#pragma once

namespace kiv {

// What a program can do on the desktop around its forms (docs/desktop.md).
void Install_Desktop_Services();

// Its parts that have no header of their own.
void Install_Tray_Icons();
void Install_App_Bars();
void Install_Task_Bar_Groups();
void Install_Window_Builtins();
void Install_Network_Facts();
void Install_Screen_Sections();

}  // namespace kiv

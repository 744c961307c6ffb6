#pragma once

namespace kiv {

// Lets forms build their tool bars, and tool-bar menus open as windows.
void Install_Tool_Bars();

}  // namespace kiv

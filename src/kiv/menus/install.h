#pragma once

namespace kiv {

// Lets forms build their menus.
void Install_Menus();

}  // namespace kiv

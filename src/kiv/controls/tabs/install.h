#pragma once

namespace kiv {

// Lets forms build their tab containers.
void Install_Tabs();

}  // namespace kiv

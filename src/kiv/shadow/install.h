#pragma once

namespace kiv {

// Gives forms a drop shadow when the colour scheme has a colour for it.
void Install_Shadows();

}  // namespace kiv

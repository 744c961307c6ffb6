#pragma once

namespace kiv {

// Has start-up load the default colour scheme, and shut-down free pictures and animations.
void Install_Colours_And_Fonts();

}  // namespace kiv

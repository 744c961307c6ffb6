#pragma once

namespace kiv {

// ESPECIFICAR_TECLA, and the functions that start and stop keypads and game pads.
void Install_Input_Devices();

}  // namespace kiv

#pragma once

namespace kiv {

// Lets forms build their push buttons, radio buttons and check boxes.
void Install_Buttons();

}  // namespace kiv

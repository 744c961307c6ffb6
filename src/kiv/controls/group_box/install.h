#pragma once

namespace kiv {

// Lets forms build their group boxes.
void Install_Group_Boxes();

}  // namespace kiv

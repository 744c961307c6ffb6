#pragma once

namespace kiv {

// Lets forms make their two tool tips.
void Install_Tool_Tips();

}  // namespace kiv

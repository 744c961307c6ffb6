#pragma once

namespace kiv {

// Lets forms build their labels.
void Install_Labels();

}  // namespace kiv

#pragma once

namespace kiv {

// Lets forms build their charts.
void Install_Charts();

}  // namespace kiv

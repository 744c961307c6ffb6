#pragma once

namespace kiv {

// Lets forms hold data-entry fields.
void Install_Fields();

}  // namespace kiv

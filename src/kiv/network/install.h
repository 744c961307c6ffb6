#pragma once

namespace kiv {

// Joins the network to the windows: received packets wake the main window, and a proxy's password
// is asked for in a dialog.
void Install_Network_Windows();

}  // namespace kiv

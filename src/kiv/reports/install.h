// Joins reports to the window layer, through which programs start them.
#pragma once

namespace kiv {

void Install_Report_Windows();

}  // namespace kiv

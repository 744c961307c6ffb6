// Pictures of a window or of the screen. GUI thread only.
#pragma once

#include <string_view>

namespace kiv {

// The file gets the format of its extension, or else BMP. They answer 0, the error of writing the
// file, 3000 when the window is not open, or 6504 when there is no screen to take a picture of.
int Capture_Window_Image(std::string_view windowName, std::string_view file);
int Capture_Screen_Image(std::string_view file);

}  // namespace kiv

// The desktop's clipboard, as text. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Lets DETALLE reach it.
void Install_Clipboard();

// None when it holds no text, or there is no display. Cut to the configured length.
std::optional<std::string> Clipboard_Get_Text();

// False without a main window. Cut to one line's length.
bool Clipboard_Set_Text(std::string_view text);

}  // namespace kiv

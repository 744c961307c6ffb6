// The "&" that marks a caption's mnemonic.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// Without its first "&".
std::string Strip_Mnemonic(std::string_view caption);

// With every "&" doubled.
std::string Escape_Ampersands(std::string_view text);

// The upper-case character after the first single "&", or 0.
char Mnemonic_Of(std::string_view caption);

}  // namespace kiv

// Numbers spelled out, as for a year in a document.
#pragma once

#include <cstdint>
#include <string>

namespace kiv {

// In the current language.
std::string Number_To_Words(std::int16_t value, bool capitalise = false);

}  // namespace kiv

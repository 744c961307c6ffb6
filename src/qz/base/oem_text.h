// Texts of old programs, which may be in either code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace kiv {

// Converts from the OEM page, unless an accented letter shows the text to be Windows-1252 already.
inline std::string Oem_To_Ansi_If_Needed(std::string_view text) {
  static const std::string kAnsiSigns = "áéíóúñÑêçàãâõôÁÉÍÓÚ°"_ansi;
  return text.find_first_of(kAnsiSigns) == text.npos ? Oem_To_Ansi(text) : std::string(text);
}

}  // namespace kiv

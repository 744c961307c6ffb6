// The run-time's language, and texts that exist in all three.
//
// Literals are UTF-8 in the source; what the choosers return is Windows-1252, like every text
// inside the run-time.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace kiv {

enum class Language { Spanish = 0, English = 1, Portuguese = 2 };

// English until start-up sets it. Safe on any thread.
Language Get_Language();
void Set_Language(Language language);

// One message in UTF-8. Without a Portuguese text, Portuguese users get the English one.
//   constexpr LocalText kUnknown{"Desconocido", "Unknown", "Desconhecido"};
struct LocalText {
  std::string_view spanish;
  std::string_view english;
  std::string_view portuguese = english;
};

// The text in the current language:  Localized({"Módulo", "Module", "Módulo"})
std::string Localized(const LocalText& text);

// The same for a {fmt} pattern. Text arguments are Windows-1252 already.
template <typename... Args>
std::string Localized_Format(const LocalText& pattern, const Args&... args) {
  return fmt::vformat(Localized(pattern), fmt::make_format_args(args...));
}

}  // namespace kiv

/*
 * Finds, removes or doubles the "&" of a caption, in functions that share no state.
 */
#include "kiv/forms/captions.h"

#include "platform/code_page.h"

namespace kiv {

std::string Strip_Mnemonic(std::string_view caption) {
  std::string stripped(caption);
  if (const size_t mark = stripped.find('&'); mark != std::string::npos) stripped.erase(mark, 1);
  return stripped;
}

std::string Escape_Ampersands(std::string_view text) {
  std::string escaped;
  for (char character : text) escaped.append(character == '&' ? 2 : 1, character);
  return escaped;
}

char Mnemonic_Of(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    // The inner increment steps over the second half of a pair, so "A&&B&c" answers 'C'.
    if (caption[i] == '&' && caption[++i] != '&') return Ansi_Upper(caption[i]);
  }
  return 0;
}

}  // namespace kiv

#include "net/transport/number_setting.h"

#include <charconv>

#include "platform/environment.h"
#include "qz/base/text.h"

namespace kiv {

std::optional<int> Number_Setting(std::string_view name) {
  const std::optional<std::string> text = environment::Get(name);
  if (!text) return std::nullopt;
  const std::string_view digits = Skip_Blanks(*text);
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

}  // namespace kiv

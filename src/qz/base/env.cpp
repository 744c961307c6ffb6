/*
 * Reads and changes environment variables through the platform layer, with checks on values read
 * and names written.
 */
#include "qz/base/env.h"

#include "platform/environment.h"

namespace kiv {

std::optional<std::string> Get_Env(std::string_view name) {
  constexpr std::size_t kLongestValue = 1023;
  std::optional<std::string> value = environment::Get(name);
  if (value && (value->empty() || value->size() > kLongestValue)) value.reset();
  return value;
}

bool Set_Env(std::string_view name, std::optional<std::string_view> value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  // An empty text is still a value and goes to Set, not Remove, though Get_Env gives nothing for
  // either.
  if (value) {
    environment::Set(name, *value);
  } else {
    environment::Remove(name);
  }
  return true;
}

}  // namespace kiv

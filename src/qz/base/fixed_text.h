// A text that never allocates, for crash handlers. What does not fit is cut.
#pragma once

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace kiv {

template <std::size_t kCapacity>
class FixedText {
 public:
  template <typename... Args>
  FixedText& Append(fmt::format_string<const Args&...> pattern, const Args&... args) {
    char* const end = fmt::format_to_n(&bytes_[size_], kCapacity - size_, pattern, args...).out;
    *end = '\0';
    size_ = static_cast<std::size_t>(end - bytes_.data());
    return *this;
  }

  FixedText& Clear() {
    size_ = 0;
    bytes_[0] = '\0';
    return *this;
  }

  std::string_view View() const { return {bytes_.data(), size_}; }
  const char* CString() const { return bytes_.data(); }

 private:
  std::array<char, kCapacity + 1> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace kiv

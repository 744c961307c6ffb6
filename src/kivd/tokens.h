// The daemon's own way of cutting a line: blanks, tabs, commas and semicolons separate, and a token
// that begins with a quote (double, single or back) runs to the next of its kind.
#pragma once

#include <string_view>

namespace kiv::kivd {

class Tokens {
 public:
  explicit Tokens(std::string_view line) : rest_(line) {}

  // Empty at the end.
  std::string_view Next_Token();

  // As it stands, unless it is one quoted text, which loses its quotes.
  std::string_view Rest_Of_Line() const;

 private:
  std::string_view rest_;
};

}  // namespace kiv::kivd

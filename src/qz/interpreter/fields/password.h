// Password rules, and the one-way form in which passwords are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/interpreter/value.h"

namespace kiv {

struct PasswordRules {
  int minLength = 0;
  int maxRepeats = 0;   // of one character in a row; 0 counts as 1
  int maxSequence = 0;  // of characters that are each one code from the last; 0 counts as 1
  int minDigits = 0;
  int minLetters = 0;
  int minUpperCase = 0;
  int minLowerCase = 0;
  int minOthers = 0;  // neither ASCII letters, digits nor blanks

  // From the packed form of ObjectItem::passwordRules.
  static PasswordRules FromWord(uint32_t word);
};

// The first rule that is broken (3149 to 3156); its limit becomes the argument of the error's text.
// An empty password passes whenever there is a minimum length.
RuntimeError Password_Policy_Check(std::string_view password, const PasswordRules& rules);

// Checks the rules, if any, pads the text with blanks to the width and enciphers it under a key
// made from itself, so that it can be compared but not read back. Under 16 characters it is only
// padded, and the answer is 3148.
RuntimeError Check_And_Encipher_Password(std::string& text, size_t width,
                                         const std::optional<PasswordRules>& rules);

// The 20 bytes of the SHA-1 digest. A failure (3106) has been raised.
Evaluated<std::string> Text_Digest(std::string_view text);

}  // namespace kiv

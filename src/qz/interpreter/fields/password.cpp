/*
 * Checks a password against a set of limits and turns it into the form that is stored.
 * Check_And_Encipher_Password drives the work: policy first, then padding, then the whole 16-byte
 * part enciphered in place, then the rest masked with bytes derived from that result. Each step
 * needs what the one before it left in the text. Text_Digest is separate and makes a SHA-1 digest.
 */
#include "qz/interpreter/fields/password.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "qz/base/crypto/digest.h"
#include "qz/base/crypto/idea.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_item.h"

namespace kiv {
namespace {

// The longest run in which each character's code is `distance` from the one before.
int Longest_Run(std::string_view text, int distance) {
  int longest = 0;
  int run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The difference has no sign, so a run may turn round: for distance 1, "abcb" counts as 4. For
    // distance 0, "aab" gives 2.
    const bool continues = i > 0 && std::abs(static_cast<uint8_t>(text[i]) -
                                             static_cast<uint8_t>(text[i - 1])) == distance;
    run = continues ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// Only a letter changes under the opposite conversion, so digits and signs are neither upper nor
// lower case.
bool Is_Upper_Case(char c) { return c != To_Lower_Ascii(c); }
bool Is_Lower_Case(char c) { return c != To_Upper_Ascii(c); }
bool Is_Other(char c) { return !Is_Letter(c) && !Is_Digit(c) && c != ' '; }

RuntimeError Broken(RuntimeError error, int limit) {
  Set_Error_Argument(std::to_string(limit));
  return error;
}

// The bytes after the last whole 16 are masked with the cipher's own continuation.
void Mask_Tail(const IdeaKey& key, std::span<const char> enciphered, std::span<char> tail) {
  std::array<char, kIdeaBlockSize> mask{};
  // Needs at least one enciphered block, which the caller ensures by refusing text with no whole
  // 16 bytes.
  std::ranges::copy(enciphered.last(mask.size()), mask.begin());
  for (size_t i = 0; i < tail.size(); ++i) {
    // The mask is enciphered again for each further block: a tail of 10 bytes uses one mask for
    // the first 8 and a second for the last 2.
    if (i % mask.size() == 0) Idea_Encipher_Block(key, mask);
    tail[i] = static_cast<char>(tail[i] ^ mask[i % mask.size()]);
  }
}

}  // namespace

PasswordRules PasswordRules::FromWord(uint32_t word) {
  const auto take = [&word](int bits) {
    const auto value = static_cast<int>(word & ((1U << bits) - 1));
    word >>= bits;
    return value;
  };
  // Fields are taken from the lowest bits up, so this order is the layout, 32 bits in all. The
  // word 0x2308 gives a minimum length of 8, at most 3 repeats and at most 2 in sequence.
  return {.minLength = take(8),
          .maxRepeats = take(4),
          .maxSequence = take(4),
          .minDigits = take(4),
          .minLetters = take(4),
          .minUpperCase = take(3),
          .minLowerCase = take(3),
          .minOthers = take(2)};
}

RuntimeError Password_Policy_Check(std::string_view password, const PasswordRules& rules) {
  using enum RuntimeError;
  if (std::ssize(password) < rules.minLength) {
    return password.empty() ? None : Broken(PasswordTooShort, rules.minLength);
  }
  // A single character is already a run of 1, so a limit of 0 taken literally would refuse every
  // password that is not empty.
  if (Longest_Run(password, 0) > std::max(rules.maxRepeats, 1)) {
    return Broken(PasswordHasRepeats, rules.maxRepeats);
  }
  if (Longest_Run(password, 1) > std::max(rules.maxSequence, 1)) {
    return Broken(PasswordHasSequence, rules.maxSequence);
  }
  const struct {
    bool (*counts)(char);
    int minimum;
    RuntimeError error;
  } quotas[] = {{Is_Digit, rules.minDigits, PasswordNeedsDigits},
                {Is_Letter, rules.minLetters, PasswordNeedsLetters},
                {Is_Upper_Case, rules.minUpperCase, PasswordNeedsUpperCase},
                {Is_Lower_Case, rules.minLowerCase, PasswordNeedsLowerCase},
                {Is_Other, rules.minOthers, PasswordNeedsSpecials}};
  // The first quota that is not met decides the error, so the order of the table matters.
  for (const auto& [counts, minimum, error] : quotas) {
    if (std::ranges::count_if(password, counts) < minimum) return Broken(error, minimum);
  }
  return None;
}

RuntimeError Check_And_Encipher_Password(std::string& text, size_t width,
                                         const std::optional<PasswordRules>& rules) {
  if (rules) {
    // Leaves the text empty, neither padded nor enciphered.
    if (text.empty() && rules->minLength > 0) return RuntimeError::None;
    // Must come before the padding, whose blanks would count as repeats and as length.
    if (const RuntimeError error = Password_Policy_Check(text, *rules); Failed(error)) return error;
  }
  if (text.size() < width) text.resize(width, ' ');
  // Text longer than the width is not cut. With 20 characters, 16 are enciphered and 4 are masked.
  const size_t whole = text.size() - text.size() % kIdeaKeySize;
  if (whole == 0) return RuntimeError::PasswordFieldTooShort;

  // The key is made from the plain text, so it must exist before enciphering overwrites those
  // bytes.
  const IdeaKey key = Idea_Key_From_Text(std::string_view(text).substr(0, whole));
  const std::span<char> bytes(text);
  Idea_Encipher(key, bytes.first(whole));
  Mask_Tail(key, bytes.first(whole), bytes.subspan(whole));
  return RuntimeError::None;
}

Evaluated<std::string> Text_Digest(std::string_view text) {
  std::string digest = Sha1_Digest(text);
  if (!digest.empty()) return {std::move(digest)};
  // The error is both raised and answered, so a caller should not raise it again.
  Raise_Runtime_Error(RuntimeError::DigestFailed);
  return {.error = RuntimeError::DigestFailed};
}

}  // namespace kiv

/*
 * Makes keys from a counter, from random bytes or from another text. The counter is shared state:
 * it starts from the seed and the local time of the month, and after that each key adds one
 * without looking at the clock. A changed seed empties it, so the next key reads the clock again.
 * Random and obscured keys neither read nor move it.
 */
#include "qz/builtins/unique_keys.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "qz/base/clock.h"
#include "qz/base/crc32.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/local_time.h"

namespace kiv {
namespace {

// The order matters: the first 36 characters are the base-36 digits, so counted and obscured keys
// hold no small letters. Random_Key draws from all 62.
constexpr std::string_view kKeyCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kBase = 36;
constexpr size_t kUniqueKeyLength = 6;
constexpr uint32_t kUniqueKeyCount = 2'176'782'336;  // 36 to the sixth
constexpr uint32_t kKeysPerSecond = 839;
constexpr uint32_t kKeysPerDay = kKeysPerSecond * 86400;

struct {
  uint32_t seed = 0;
  // Empty until the first key, and again after a change of seed.
  std::optional<uint32_t> last;
} keys;

// The lowest digits first.
std::string Base36_Digits(uint64_t number, size_t count) {
  std::string digits;
  // Pads with '0' when the number is short and drops the higher digits when it is long.
  for (; digits.size() < count; number /= kBase) digits += kKeyCharacters[number % kBase];
  return digits;
}

uint32_t Start_From_Clock() {
  const std::tm now = Local_Time_Parts(Clock_Time_Seconds());
  const auto second = static_cast<uint32_t>(now.tm_hour * kSecondsPerHour +
                                            now.tm_min * kSecondsPerMinute + now.tm_sec);
  // With seed 0, ten seconds into the first day of a month this gives 8390. Unique_Key adds one,
  // and 8391 is written "0006H3".
  return keys.seed + kKeysPerDay * static_cast<uint32_t>(now.tm_mday - 1) + kKeysPerSecond * second;
}

// Any character counts as some digit.
uint64_t Digit_Value(uint8_t character) {
  constexpr unsigned kDigits = 10;
  constexpr unsigned kLetters = 26;
  // Small letters do not match their capitals: 'a' is 32 past 'A', which leaves 6 and counts as
  // 16, like 'G'.
  if (character >= 'A') return (character - 'A') % kLetters + kDigits;
  return static_cast<uint8_t>(character - '0') % kDigits;
}

}  // namespace

std::string Unique_Key() {
  keys.last = ((keys.last ? *keys.last : Start_From_Clock()) + 1) % kUniqueKeyCount;
  std::string key = Base36_Digits(*keys.last, kUniqueKeyLength);
  std::ranges::reverse(key);
  return key;
}

uint32_t Unique_Key_Seed(std::string_view text) {
  const uint32_t seed = Crc32_Text(text) % kUniqueKeyCount;
  // Setting the same seed again leaves the counter running, so no key is given twice on that
  // account.
  if (seed != keys.seed) keys.last.reset();
  keys.seed = seed;
  return seed;
}

bool Unique_Keys_Restart() { return !keys.last; }

std::string Random_Key(size_t length) {
  // Higher bytes would favour the first characters.
  constexpr size_t kFairBytes = 256 - 256 % kKeyCharacters.size();
  std::string key;
  while (key.size() < length) {
    // kFairBytes is 248, four bytes for each of the 62 characters. Bytes from 248 up are dropped,
    // and the outer loop asks again for just as many as are still wanted.
    for (const uint8_t byte : Secure_Random_Bytes(length - key.size())) {
      if (byte < kFairBytes) key += kKeyCharacters[byte % kKeyCharacters.size()];
    }
  }
  return key;
}

std::string Obscure_Key(std::string_view text) {
  uint64_t number = 0;
  // Beyond twelve characters the number can pass 64 bits and wraps, which unsigned arithmetic
  // defines, so the result stays repeatable.
  for (const uint8_t character : text) number = number * kBase + Digit_Value(character);
  // Programs store the results, so this must never change.
  const uint64_t mixed = number ^ std::rotl(number, 8 + 3) ^ std::rotl(number, 1);
  // The digits stay lowest first, unlike in Unique_Key. For "1" the mix is 1 ^ 2048 ^ 2 = 2051,
  // whose lowest digit is 35, so the answer is "Z".
  return Base36_Digits(mixed, text.size());
}

}  // namespace kiv

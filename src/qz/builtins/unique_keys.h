// Keys that programs give to new records and orders. Interpreter thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// Six characters in base 36. The first is made of the seed and the second of the month, leaving
// room for 839 keys a second; each later one is the next number.
std::string Unique_Key();

// Answers the text's seed. A new seed makes the next key start from the clock again.
uint32_t Unique_Key_Seed(std::string_view text);
bool Unique_Keys_Restart();

// Digits and letters of both cases, from the system's secure source.
std::string Random_Key(size_t length);

// As many digits and capitals, always the same for the same text. It hides the order of consecutive
// keys from a casual reader, and is no cipher.
std::string Obscure_Key(std::string_view text);

}  // namespace kiv

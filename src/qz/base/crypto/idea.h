// IDEA in CBC mode, as passwords, key files and sealed messages use it. Any thread may call.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kiv {

inline constexpr size_t kIdeaBlockSize = 8;
inline constexpr size_t kIdeaKeySize = 16;

using IdeaKey = std::array<char, kIdeaKeySize>;

// In place, over the whole blocks of `bytes`; a shorter tail is left alone. Chaining starts from
// the first eight bytes of the key.
void Idea_Encipher(const IdeaKey& key, std::span<char> bytes);
void Idea_Decipher(const IdeaKey& key, std::span<char> bytes);

// One block without chaining.
void Idea_Encipher_Block(const IdeaKey& key, std::span<char, kIdeaBlockSize> block);

// The key pattern with every byte of `text` combined into position (index mod 16) by exclusive-or.
// The pattern is the setting QZKEYPATTERN (its first 16 characters), or else a fixed default.
IdeaKey Idea_Key_From_Text(std::string_view text);

// Enciphers or deciphers in place, under the passphrase's key, as much of `bytes` as is a multiple
// of 16.
void PassphraseCipher(bool encipher, std::string_view passphrase, std::span<char> bytes);

}  // namespace kiv

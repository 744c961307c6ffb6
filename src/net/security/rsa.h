// RSA with 512-bit keys and PKCS #1 v1.5 blocks, whose padding may be as short as one byte: the
// envelope puts 60 bytes into a block, more than the libraries' own padding allows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr size_t kRsaBlockSize = 64;

// Half of a key pair. Both numbers are little-endian bytes.
struct RsaKey {
  std::string modulus;
  std::string exponent;
};

enum class RsaBlockType : char { Signature = 1, Encryption = 2 };

// Pads the data and raises it to the key's exponent; the block is big-endian. Nothing when the key
// is not one of 512 bits or the data is too long.
std::optional<std::string> Rsa_Wrap(const RsaKey& key, RsaBlockType type, std::string_view data);

// The inverse, with the other half of the pair. Nothing when the padding is wrong.
std::optional<std::string> Rsa_Unwrap(const RsaKey& key, RsaBlockType type, std::string_view block);

}  // namespace kiv

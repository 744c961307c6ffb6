// Digests, secure random bytes, and the text forms that they travel in. Any thread may call.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// The raw digest, 20 and 16 bytes; empty when the library does not offer it.
std::string Sha1_Digest(std::string_view bytes);
std::string Md5_Digest(std::string_view bytes);

// From the system's secure source.
std::string Secure_Random_Bytes(size_t count);

// Two lower-case digits for each byte.
std::string Hex_Encode(std::string_view bytes);

std::string Base64_Encode(std::string_view bytes);
std::optional<std::string> Base64_Decode(std::string_view text);

}  // namespace kiv

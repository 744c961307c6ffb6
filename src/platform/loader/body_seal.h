// The first stage carries the CRC-32 of the body that it was built with, written into it by the
// build (tools/seal-body) as eight hexadecimal digits after the mark. A file list names only the
// program; its checksum vouches for the first stage, and the seal for the body.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv::loader {

inline constexpr std::string_view kBodySealMark = "KIV-BODY-CRC32=";
inline constexpr size_t kBodySealDigits = 8;

// The body's checksum from the first stage's bytes; none when the stage carries no seal.
inline std::optional<uint32_t> Sealed_Body_Crc(std::string_view stage) {
  for (size_t at = stage.find(kBodySealMark); at != stage.npos;
       at = stage.find(kBodySealMark, at + 1)) {
    const std::string_view digits = stage.substr(at + kBodySealMark.size(), kBodySealDigits);
    uint32_t crc = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), crc, 16);
    if (digits.size() == kBodySealDigits && error == std::errc() &&
        end == digits.data() + digits.size())
      return crc;
  }
  return std::nullopt;
}

}  // namespace kiv::loader

// Seals and opens the end of a buffer in place. Any thread may call.
//
// Only a Keyed envelope between two programs that list each other's keys protects anything. Every
// other one carries its session key in the clear. See docs/protocol.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

enum class EnvelopeType {
  Optional = 1,  // only when the environment variable CRYPT is set
  Keyed = 2,
  Frame = 3,
};

// A Frame envelope adds less than this.
inline constexpr size_t Seal_Overhead = 28;

// Replaces the bytes from `start` on, at most 65535, by their envelope. Returns the growth.
size_t SealMessage(uint32_t destinationKeyId, std::string& buffer, EnvelopeType type, size_t start);

// Replaces the envelope at `start` by its content. An Optional one that is not there is no failure.
// False, and zeros for the content, when it is cut short, damaged or not meant for this program.
bool OpenMessage(std::string& buffer, EnvelopeType type, size_t start);

}  // namespace kiv

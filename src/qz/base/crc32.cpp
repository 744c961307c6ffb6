#include "qz/base/crc32.h"

#include <zlib.h>

#include <atomic>

namespace kiv {
namespace {

constexpr std::uint32_t kStandardStart = 0xFFFF'FFFF;

std::atomic<std::uint32_t> startRegister{kStandardStart};

std::uint32_t Advance_Register(std::uint32_t value, const void* data, std::size_t size) {
  const auto count = static_cast<std::uint16_t>(size);
  if (count == 0) return value;  // zlib takes a null pointer as a request for its own start value
  // zlib complements the register on the way in and on the way out.
  return ~static_cast<std::uint32_t>(crc32(~value, static_cast<const Bytef*>(data), count));
}

std::uint32_t Start_Or_Restart(std::uint32_t start) {
  return start != 0 ? start : startRegister.load();
}

}  // namespace

std::uint32_t Crc32_Update(std::string_view data, std::uint32_t start) {
  return Advance_Register(Start_Or_Restart(start), data.data(), data.size());
}

std::uint32_t Crc32_Update(std::span<const std::uint8_t> data, std::uint32_t start) {
  return Advance_Register(Start_Or_Restart(start), data.data(), data.size());
}

std::uint32_t Crc32_Bytes(std::string_view data) { return Crc32_Update(data, 0); }

std::uint32_t Crc32_Bytes(std::span<const std::uint8_t> data) { return Crc32_Update(data, 0); }

std::uint16_t Crc32_Text_Low16(std::string_view text) {
  return static_cast<std::uint16_t>(Crc32_Bytes(text));
}

std::uint32_t Crc32_Text(std::string_view text) { return Crc32_Update(text, kStandardStart); }

std::uint32_t Set_Crc32_Start(std::uint32_t start) { return startRegister.exchange(start); }

}  // namespace kiv

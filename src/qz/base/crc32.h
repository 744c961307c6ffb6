// The CRC-32 of record ids, stored tables and packets. Stored data and peers depend on its
// oddities: there is no final exclusive-or (results are the complement of the usual CRC-32), and
// lengths count modulo 65536.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kiv {

// Continues from an earlier result; a start of 0 begins afresh from the start register.
std::uint32_t Crc32_Update(std::string_view data, std::uint32_t start);
std::uint32_t Crc32_Update(std::span<const std::uint8_t> data, std::uint32_t start);

// From the start register.
std::uint32_t Crc32_Bytes(std::string_view data);
std::uint32_t Crc32_Bytes(std::span<const std::uint8_t> data);
std::uint16_t Crc32_Text_Low16(std::string_view text);

// From 0xFFFFFFFF, whatever the start register holds.
std::uint32_t Crc32_Text(std::string_view text);

// Replaces the start register, 0xFFFFFFFF at first, and returns its previous value.
std::uint32_t Set_Crc32_Start(std::uint32_t start);

}  // namespace kiv

// Records as separated texts, and other conversions of plain bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

// What a record view says about its packed form.
struct PackedLayout {
  std::span<const ItemDesc> fields;
  std::size_t firstPackedField = 1;  // From 1. Past the last field, the record is not packed.
  std::size_t headerLength = 0;
  char separator = 0;
};

// The header, then each packed field and a separator. Texts lose their unused tail.
std::string Pack_Record_Text(std::string_view record, const PackedLayout& layout);

// The reverse: 1010 when a separator is missing, 1011 when a text is longer than its field.
RuntimeError Unpack_Record_Text(std::span<char> record, std::string_view packed,
                                const PackedLayout& layout);

// Copies what follows one record's header to what follows another's, cut or zero-filled.
void Copy_Record_Data(std::span<char> out, std::size_t outHeaderLength, std::string_view record,
                      std::size_t headerLength);

// Eight characters '0' or '1' for each byte, lowest bit first. True when every byte is zero.
bool Bytes_To_Bit_Text(std::string& out, std::string_view bytes);

}  // namespace kiv

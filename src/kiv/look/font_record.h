// The 60 bytes in which styles and programs keep a font (docs/colours-and-fonts.md).
#pragma once

#include <string>
#include <string_view>

#include "kiv/toolkit/logical_font.h"

namespace kiv {

inline constexpr size_t kFontRecordSize = 60;

// Missing bytes read as zeros.
LogicalFont Decode_Font_Record(std::string_view bytes);
std::string Encode_Font_Record(const LogicalFont& font);

}  // namespace kiv

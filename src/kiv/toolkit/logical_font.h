// Fonts as the program's styles describe them.
#pragma once

#include <cstdint>
#include <string>

class QFont;

namespace kiv {

struct LogicalFont {
  static constexpr int32_t kNormalWeight = 400;
  static constexpr int32_t kBoldWeight = 700;

  int32_t height = 0;  // pixels: negative is the em, positive the line height, 0 the default
  int32_t width = 0;   // average character width; 0 keeps the face's own
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = kNormalWeight;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t characterSet = 0;
  uint8_t outputPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string face;  // Windows-1252

  friend bool operator==(const LogicalFont&, const LogicalFont&) = default;
};

// "MS Sans Serif" at 8 points.
LogicalFont Default_Logical_Font();

// A face that is not installed falls back to one of like proportions. Needs Start_Toolkit.
QFont Make_Font(const LogicalFont& description);

}  // namespace kiv

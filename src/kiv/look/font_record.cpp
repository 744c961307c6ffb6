/*
 * Converts between a LogicalFont and its fixed record: five 32-bit numbers, eight single bytes and
 * a 32-byte face, 20 + 8 + 32 = 60 bytes. Both directions must keep the same field order.
 */
#include "kiv/look/font_record.h"

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr size_t kFaceSize = 32;

}  // namespace

LogicalFont Decode_Font_Record(std::string_view bytes) {
  // Filling up to the full size first lets every read below succeed, even for an empty record.
  const std::string whole = ByteWriter().PaddedText(bytes, kFontRecordSize).Take();
  ByteReader record(whole);
  // Braced initialisers run in the order written, so each read takes the next field.
  return {.height = record.I32(),
          .width = record.I32(),
          .escapement = record.I32(),
          .orientation = record.I32(),
          .weight = record.I32(),
          .italic = record.U8() != 0,
          .underline = record.U8() != 0,
          .strikeOut = record.U8() != 0,
          .characterSet = record.U8(),
          .outputPrecision = record.U8(),
          .clipPrecision = record.U8(),
          .quality = record.U8(),
          .pitchAndFamily = record.U8(),
          .face = std::string(record.PaddedText(kFaceSize))};
}

std::string Encode_Font_Record(const LogicalFont& font) {
  ByteWriter record;
  record.I32(font.height).I32(font.width).I32(font.escapement).I32(font.orientation);
  record.I32(font.weight).U8(font.italic).U8(font.underline).U8(font.strikeOut);
  record.U8(font.characterSet).U8(font.outputPrecision).U8(font.clipPrecision);
  record.U8(font.quality).U8(font.pitchAndFamily);
  // The face gets 31 bytes at most, so that the last byte is always the closing zero.
  return record.PaddedText(font.face, kFaceSize - 1).U8(0).Take();
}

}  // namespace kiv

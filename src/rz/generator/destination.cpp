/*
 * Splits a report's destination text into its directive, name and options, and turns names into
 * ones fit for files. Parse_Destination cuts the text at each ';' and passes the name it finds, or
 * else the report's own, through Sanitize_Report_Name.
 */
#include "rz/generator/destination.h"

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"

namespace kiv::rz {
namespace {

constexpr size_t kLongestName = 119;
constexpr size_t kLongestPassword = 119;
constexpr size_t kLongestMode = 31;
constexpr size_t kLongestPlace = 254;

}  // namespace

Destination Parse_Destination(std::string_view text, std::string_view reportName) {
  Destination destination;
  destination.directive = Upper_Copy(Copy_Until_In_Set(text, "%;"));
  std::optional<std::string_view> baseName;
  for (const std::string_view piece : Split_Text(text, ';')) {
    const std::string_view key = Copy_Until_Char(piece, '=');
    // A piece without '=' is all key, so the min keeps substr within the piece and the value is
    // empty.
    const std::string_view value = piece.substr(std::min(key.size() + 1, piece.size()));
    if (key == "MODO") destination.mode = value.substr(0, kLongestMode);
    if (key == "DIRECTORIO") destination.place = value.substr(0, kLongestPlace);
    if (key == "PASSWORD") {
      destination.password = value.substr(0, kLongestPassword);
    } else if (const size_t mark = piece.find('%'); mark != piece.npos && !baseName) {
      // Never from the password, since names are logged and become those of files.
      baseName = piece.substr(mark + 1);
    }
  }
  destination.baseName = Sanitize_Report_Name(baseName.value_or(reportName));
  return destination;
}

std::string Sanitize_Report_Name(std::string_view name) {
  static const std::string kAccented = "áéíóúñÑ"_ansi;
  constexpr std::string_view kPlain = "aeiounN";
  static const std::string kBlanked = R"(ÁÉÍÓÚüÜ¢!$%*()=+[]{};:'",<.>/?|\&#~@)"_ansi;
  std::string clean = Replace_Chars_In_Set(name.substr(0, kLongestName), kBlanked, ' ');
  // kAccented and kPlain are matched by position, one byte per letter, so both must keep the same
  // order and length.
  for (char& c : clean) {
    if (const size_t index = kAccented.find(c); index != kAccented.npos) c = kPlain[index];
  }
  return clean;
}

}  // namespace kiv::rz

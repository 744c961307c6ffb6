// Edit pictures: masks such as "$9,999.99" or "DD/MM/YYYY" that say how a value is shown.
// docs/edit-pictures.md describes the language. Interpreter thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/base/runtime_error.h"

namespace kiv {

// A value and a picture analysed together: what Compile_Edit_Picture hands to Apply_Edit_Picture.
struct CompiledPicture {
  enum class Role : char {
    Literal,
    ZeroDigit,      // 0
    Digit,          // 9
    Letter,         // A
    StarDigit,      // *
    OptionalDigit,  // #
    AnyCharacter,   // X
    Currency,
    Point,
    Separator,
    Sign,
    CreditSign,  // CR, DB
    Day,
    Month,
    Year,
    Hours,
    Minutes,
    Seconds,
  };
  struct Position {
    Role role;
    char shown;

    bool TakesValue() const { return role >= Role::ZeroDigit && role <= Role::AnyCharacter; }
  };

  std::string picture;
  std::vector<Position> positions;
  std::string value;
  std::string integerDigits;
  std::string fractionDigits;
  bool isNumber = false;
  bool isDatePicture = false;
};

// Answers 4502 to 4509 for a faulty picture. Without a value the picture is only checked.
RuntimeError Compile_Edit_Picture(std::optional<std::string_view> value, std::string_view picture,
                                  CompiledPicture& out);

// The shown text. A number too wide for its picture shows the picture itself.
std::string Apply_Edit_Picture(const CompiledPicture& compiled);

// Both steps. `out` is left alone after an error, and may be the string that `value` views.
RuntimeError Format_With_Picture(std::string_view value, std::string_view picture,
                                 std::string& out);

// The picture as a field's edit takes it: repeat counts are expanded, and in a number's '$' becomes
// the quoted currency symbol and CR, DB and parentheses a '-'. Quoted texts, the separators and a
// text's attributes, from '<' on, stay as written.
enum class PictureUse { Text, Number };
std::string Translate_Picture_For_Edit(std::string_view picture, PictureUse use);

// What '$' shows, at first "S/.". It lasts until it is set again.
void Set_Picture_Currency(std::string_view symbol);
std::string_view Picture_Currency();

// What '.', ',' and '\'' show, in that order. They last until they are set again.
void Set_Picture_Separators(std::string_view separators);
std::string_view Picture_Separators();

// The run-time's own thousands separators, at first ",'": what ',' and '\'' show unless a field
// says otherwise. Only start-up sets them; a field's separators leave them as they are.
void Set_Secondary_Separators(std::string_view separators);
std::string_view Secondary_Separators();

}  // namespace kiv

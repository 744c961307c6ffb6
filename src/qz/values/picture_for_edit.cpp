// Rewrites a display picture in the smaller language of the picture edits.

#include "qz/base/text.h"
#include "qz/base/text_compare.h"
#include "qz/values/edit_picture.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

constexpr std::string_view kRepeatable = "#*09AXLUP%";
constexpr int kLongestRepeat = 32767;

// Takes the start of `rest` up to and with `closing`, or all of it.
std::string_view Take_Through(std::string_view& rest, char closing) {
  const std::string_view taken = rest.substr(0, std::min(rest.find(closing), rest.size()) + 1);
  rest.remove_prefix(taken.size());
  return taken;
}

// The count of "(12)"; 0 for anything else.
int Repeat_Count(std::string_view rest) {
  const std::string_view digits = Copy_While_In_Set(rest.substr(1), "0123456789");
  if (!rest.starts_with('(') || !rest.substr(1 + digits.size()).starts_with(')')) return 0;
  const auto count = Text_To_Integer(ValueType::Int32, digits).value_or(0);
  return static_cast<int>(std::min<int64_t>(count, kLongestRepeat));
}

std::string Quoted_Currency() {
  const bool holdsBrace = Picture_Currency().find('}') != std::string_view::npos;
  return Join_Texts({holdsBrace ? "[" : "{", Picture_Currency(), holdsBrace ? "]" : "}"});
}

std::string Take_Number_Symbol(std::string_view& rest) {
  if (Starts_With_No_Case(rest, "CR") || Starts_With_No_Case(rest, "DB")) {
    rest.remove_prefix(2);
    return "-";
  }
  const char symbol = rest.front();
  rest.remove_prefix(1);
  if (symbol == '$') return Quoted_Currency();
  if (symbol == ')') return "";
  return std::string(1, symbol == '(' ? '-' : symbol);
}

}  // namespace

std::string Translate_Picture_For_Edit(std::string_view picture, PictureUse use) {
  std::string translated;
  for (std::string_view rest = Until_Nul(picture); !rest.empty();) {
    const char symbol = rest.front();
    const char last = Last_Char(translated);
    if (symbol == '<' && use == PictureUse::Text) return translated.append(rest);
    if (symbol == '{' || symbol == '[') {
      translated += Take_Through(rest, symbol == '{' ? '}' : ']');
    } else if (Repeat_Count(rest) > 0 && kRepeatable.find(last) != kRepeatable.npos) {
      translated.append(Repeat_Count(rest) - 1, last);
      Take_Through(rest, ')');
    } else if (use == PictureUse::Number) {
      translated += Take_Number_Symbol(rest);
    } else {
      translated += symbol;
      rest.remove_prefix(1);
    }
  }
  return translated;
}

}  // namespace kiv

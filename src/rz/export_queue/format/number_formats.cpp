/*
 * Translates number formats between the invariant and the regional notation. A format with a date
 * letter only has its year letters rewritten, with literals skipped; in the others decimal and
 * thousands separators trade places. The grouping check knows the invariant notation alone, so it
 * runs before the exchange on the way out and after it on the way in.
 */
#include "rz/export_queue/format/number_formats.h"

#include <optional>

#include "platform/code_page.h"

namespace kiv {
namespace {

constexpr std::string_view kDateLetters = "dDmMaAyY";
constexpr std::string_view kYearLetters = "aAyY";
constexpr std::string_view kBeforePoint = "0123456789#,.-;()";
constexpr std::string_view kAfterPoint = "0123456789#;_)";
constexpr int kGroupWithComma = 4;

bool Is_In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The length of the literal with which `rest` begins, or 0.
size_t Literal_Length(std::string_view rest) {
  // A backslash covers the character after it, or just itself at the end of the format. The caller
  // must pass a text that is not empty.
  if (rest.front() == '\\') return std::min<size_t>(2, rest.size());
  if (rest.front() == '"' || rest.front() == '[') {
    const size_t end = rest.find(rest.front() == '"' ? '"' : ']', 1);
    // An unclosed quote or bracket makes the whole remainder a literal.
    return end == std::string_view::npos ? rest.size() : end + 1;
  }
  for (const std::string_view word : {"General", "AM/PM", "A/P"}) {
    if (Equal_Ignoring_Case(rest.substr(0, word.size()), word)) return word.size();
  }
  return 0;
}

bool Is_Date_Format(std::string_view format) {
  // Letters inside literals count too: "General" has an 'a' and takes the date path, which skips
  // it as a literal and so returns it unchanged.
  return format.find_first_of(kDateLetters) != std::string_view::npos;
}

bool Is_Well_Grouped(std::string_view format) {
  bool afterPoint = false;
  bool sectionBegins = true;
  std::optional<int> group;
  const auto groupIsWhole = [&] { return group.value_or(kGroupWithComma) == kGroupWithComma; };
  for (const char c : format) {
    if (!Is_In(afterPoint ? kAfterPoint : kBeforePoint, c)) return false;
    if (c == '-' && !sectionBegins) return false;
    // A comma starts the count at 1 and three places bring it to 4, the value of a whole group.
    // "#,##0.00" reaches the point with 4 and passes; "#,#0.00" arrives with 3 and is refused.
    if ((c == ',' || c == '.') && !groupIsWhole()) return false;
    if (c == ',') group = 0;
    if (c == '(') group = 1;
    if (c == '.' || c == ')' || c == ';') group.reset();
    if (group) ++*group;
    sectionBegins = c == ';';
    // A semicolon leads back to the rules before the point, so in "0.00;-0.00" the minus is
    // accepted as the first character of its section.
    afterPoint = c == '.' || (afterPoint && !sectionBegins);
  }
  return groupIsWhole();
}

std::string Change_Separators(std::string_view format, const UserLocale& from,
                              const UserLocale& to) {
  std::string changed(format);
  for (char& c : changed) {
    // One pass with a single test per character keeps the exchange from undoing itself: "#,##0.00"
    // becomes "#.##0,00". Two replacements in a row would merge both separators into one.
    if (c == from.decimalSeparator) {
      c = to.decimalSeparator;
    } else if (c == from.thousandsSeparator) {
      c = to.thousandsSeparator;
    }
  }
  return changed;
}

}  // namespace

std::string Rewrite_Format_Codes(std::string_view format,
                                 const std::function<char(char)>& rewrite) {
  std::string rewritten(format);
  for (size_t at = 0; at < format.size();) {
    const size_t literal = Literal_Length(format.substr(at));
    if (literal == 0) rewritten[at] = rewrite(format[at]);
    // Codes are replaced one for one, so positions in both texts stay equal. The step is at least
    // 1, or the loop would stand still at a code.
    at += std::max<size_t>(literal, 1);
  }
  return rewritten;
}

std::string With_Year_Letter(std::string_view format, char letter) {
  return Rewrite_Format_Codes(format, [=](char c) { return Is_In(kYearLetters, c) ? letter : c; });
}

bool Has_Spanish_Year_Letter(const UserLocale& locale) {
  return locale.name == "es_ES" || locale.name == "es_MX";
}

std::string Regional_Format(std::string_view invariant, const UserLocale& locale) {
  if (Is_Date_Format(invariant)) {
    return With_Year_Letter(invariant, Has_Spanish_Year_Letter(locale) ? 'a' : 'y');
  }
  return Is_Well_Grouped(invariant) ? Change_Separators(invariant, {}, locale)
                                    : std::string(invariant);
}

std::string Invariant_Format(std::string_view regional, const UserLocale& locale) {
  if (Is_Date_Format(regional)) return With_Year_Letter(regional, 'y');
  const std::string invariant = Change_Separators(regional, locale, {});
  // When the exchanged text fails the check, the answer is the text as received, not the
  // half-translated one.
  return Is_Well_Grouped(invariant) ? invariant : std::string(regional);
}

}  // namespace kiv

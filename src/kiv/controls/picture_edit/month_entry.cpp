/*
 * Recognizes months by their letters in two ways: Begins_Month_Name tests through a pattern
 * whether the letters can still become a name, and Month_From_Letters looks them up in a list of
 * names. Both lower the case first, because patterns and names are in small letters. For each
 * language the two tables must agree.
 */
#include "kiv/controls/picture_edit/month_entry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kiv/controls/picture_edit/pattern.h"
#include "platform/code_page.h"
#include "qz/base/language.h"

namespace kiv {
namespace {

struct MonthSpelling {
  std::string_view pattern;
  std::array<std::string_view, 12> names;
};

constexpr MonthSpelling kSpanish{
    "<e(n(e))<f(e(b))<m(a('ry'))<a(b(r)!->-g(o))<j(u('nl'))<s(e(p))<o(c(t))<n(o(v))<d(i(c))",
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"}};
constexpr MonthSpelling kEnglish{
    "<j(a(n)!->-u('nl'))<f(e(b))<m(a('ry'))<a(p(r)!->-u(g))<s(e(p))<o(c(t))<n(o(v))<d(e(c))",
    {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}};
constexpr MonthSpelling kPortuguese{
    "<j(a(n)!->-u('nl'))<f(e(v))<m(a('ri'))<a(b(r)!->-g(o))<s(e(t))<o(u(t))<n(o(v))<d(e(z))",
    {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"}};

// Portuguese users are shown the English names, so those must read back too.
std::vector<const MonthSpelling*> Current_Spellings() {
  switch (Get_Language()) {
    case Language::Spanish: return {&kSpanish};
    case Language::Portuguese: return {&kPortuguese, &kEnglish};
    default: return {&kEnglish};
  }
}

// These months share their first two letters with another, mar with may and jun with jul, so a
// shorter entry could mean either.
bool Needs_Whole_Name(int month) { return month == 3 || (month >= 5 && month <= 7); }

}  // namespace

bool Begins_Month_Name(std::string_view letters) {
  const std::string lower = Ansi_Lower(letters);
  return std::ranges::any_of(Current_Spellings(), [&](const MonthSpelling* spelling) {
    // The pattern must accept all the letters: "ax" is refused, as only its "a" is accepted. No
    // letters at all count as a beginning.
    return MatchMonthPattern(lower, spelling->pattern, false) == lower.size();
  });
}

std::optional<int> Month_From_Letters(std::string_view letters) {
  const std::string lower = Ansi_Lower(letters);
  for (const MonthSpelling* spelling : Current_Spellings()) {
    for (int month = 1; month <= 12 && !lower.empty(); ++month) {
      const std::string_view name = spelling->names[month - 1];
      // In English "a" gives 4, since April comes before August, while "ma" gives nothing.
      if (Needs_Whole_Name(month) ? name == lower : name.starts_with(lower)) return month;
    }
  }
  return std::nullopt;
}

}  // namespace kiv

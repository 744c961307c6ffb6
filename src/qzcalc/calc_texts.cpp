/*
 * Prepares the queue's texts for the office suite: cell values, formulas, format codes, sheet
 * names and the save path. The functions keep no state between calls. Classify_Value settles text
 * or number through the file-local helpers, and New_Sheet_Names passes each given name through
 * Sanitize_Sheet_Name. The text in a CellValue is a view of the caller's characters, so these must
 * outlive it.
 */
#include "qzcalc/calc_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "rz/export_queue/format/number_formats.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::qzcalc {
namespace {

constexpr size_t kLongestSheetName = 30;
constexpr size_t kGroupDigits = 3;

bool Is_Date_Time_Formula(std::string_view text) {
  return text.starts_with('=') && (text.find("DATE") != std::string_view::npos ||
                                   text.find("TIME") != std::string_view::npos);
}

// "007" has one, while "0" and "0.5" stay numbers.
bool Has_Leading_Zero(std::string_view text) {
  return text.size() > 1 && text[0] == '0' && text[1] != '.';
}

// Nothing unless every comma stands between the groups of three before the point.
std::optional<std::string> Strip_Thousands_Commas(std::string_view digits) {
  const std::string_view whole = Copy_Until_Char(digits, '.');
  const bool grouped = whole.find(',') != std::string_view::npos;
  // The loop alone would accept ",234", whose comma stands four places from the end, just where
  // one belongs.
  if (whole.starts_with(',')) return std::nullopt;
  std::string plain;
  for (size_t at = 0; at < whole.size(); ++at) {
    // Counted from the end of the whole part: in "1,234" the comma has 4 characters left, itself
    // included, and belongs. "12,34" fails at its comma, with 3 left, and "1234,567" at its first
    // digit, with 8 left.
    const bool commaBelongs = grouped && (whole.size() - at) % (kGroupDigits + 1) == 0;
    if ((whole[at] == ',') != commaBelongs) return std::nullopt;
    if (!commaBelongs) plain += whole[at];
  }
  // The fraction goes over unchecked. A comma in it, as in "1.2,3", stops from_chars early, and
  // Whole_Number then refuses the text.
  return plain.append(digits.substr(whole.size()));
}

std::optional<double> Whole_Number(std::string_view text) {
  const bool negative = text.starts_with('-');
  // from_chars takes no '+', so the sign is removed here and a minus applied at the end.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // Keeps out what from_chars would otherwise read: "1e5", "inf", or the second sign of "--5".
  if (text.find_first_not_of("0123456789.,") != std::string_view::npos) return std::nullopt;
  const std::optional<std::string> plain = Strip_Thousands_Commas(text);
  if (!plain) return std::nullopt;
  double number = 0;
  const char* const last = plain->data() + plain->size();
  const auto [end, error] = std::from_chars(plain->data(), last, number);
  // Also refuses an empty text, a sign alone, a second point, and a number too large for a double.
  if (error != std::errc{} || end != last) return std::nullopt;
  return negative ? -number : number;
}

}  // namespace

CellValue Classify_Value(std::string_view text) {
  text = Skip_Char(Skip_Char(text, ' '), '\'');
  if (Is_Date_Time_Formula(text)) return {VALUE_FORMULA, text};
  const std::optional<double> number = Has_Leading_Zero(text) ? std::nullopt : Whole_Number(text);
  if (!number) return {VALUE_TEXT, text};
  // Whole_Number has already checked the places of the commas, so finding one is enough: "1,234.5"
  // is grouped, with the number 1234.5.
  const bool grouped = text.find(',') != std::string_view::npos;
  return {grouped ? VALUE_GROUPED_NUMBER : VALUE_NUMBER, text, *number};
}

// A leading '+' is kept behind the new '=': "+A1" becomes "=+A1".
std::string Suite_Formula(std::string_view formula) {
  std::string rewritten = formula.starts_with('+') ? "=" : "";
  char quote = '\0';
  for (const char c : formula) {
    // Only the kind of quote that opened a section closes it. A doubled quote closes and reopens
    // it at once, so the commas after it are still protected.
    if (c == quote) {
      quote = '\0';
    } else if (quote == '\0' && (c == '"' || c == '\'')) {
      quote = c;
    }
    rewritten += c == ',' && quote == '\0' ? ';' : c;
  }
  return rewritten;
}

bool Map_Date_Letters(std::string& format, bool spanish) {
  bool found = false;
  format = Rewrite_Format_Codes(format, [&](char code) {
    // An 'a' is a year too, as in Spanish formats. With `spanish`, "dd/mm/yyyy" becomes
    // "DD/MM/AAAA".
    const bool isYear = code == 'y' || code == 'Y' || code == 'a';
    if (!isYear && code != 'd' && code != 'm') return code;
    found = true;
    if (!isYear) return To_Upper_Ascii(code);
    return spanish ? 'A' : 'Y';
  });
  return found;
}

std::string Sanitize_Sheet_Name(std::string_view name) {
  // Runs parallel to kUnaccented, letter for letter, so both must change together. The position
  // holds only because each letter is a single byte in Windows-1252.
  static const std::string accented = "áéíóúñÑêçàãâõôÁÉÍÓÚ"_ansi;
  constexpr std::string_view kUnaccented = "aeiounNecaaaooAEIOU";
  std::string sanitized(name);
  for (char& c : sanitized) {
    if (Is_Letter(c) || c == '-' || c == ' ') continue;
    const size_t accent = accented.find(c);
    c = accent == std::string::npos ? '_' : kUnaccented[accent];
  }
  return sanitized;
}

std::vector<std::string> New_Sheet_Names(std::string_view sheetList,
                                         std::vector<std::string> taken) {
  if (sheetList.empty() || !xlauto::Is_Sheet_Name_Char(sheetList.front())) return {};
  const auto isTaken = [&](const std::string& name) {
    return std::ranges::any_of(taken,
                               [&](auto& other) { return Equal_Ignoring_Case(name, other); });
  };
  std::vector<std::string> names;
  for (const std::string& part : xlauto::Split_Sheet_List(sheetList)) {
    const std::string wanted = part.empty()
                                   ? fmt::format("Sheet{}", names.size())
                                   : Sanitize_Sheet_Name(part.substr(0, kLongestSheetName));
    std::string name = wanted;
    // Each try starts again from the wanted name, so a third "Data" becomes "Data_3". Case does
    // not count: "data" after "Data" becomes "data_2".
    for (int suffix = 2; isTaken(name); ++suffix) name = fmt::format("{}_{}", wanted, suffix);
    // `taken` is this function's own copy, and grows so that later parts avoid the new names too.
    taken.push_back(name);
    names.push_back(name);
  }
  return names;
}

fs::path Build_Calc_Save_Path(std::string_view programPath) {
  std::error_code ignored;
  fs::path path = fs::absolute(Native_Path(programPath), ignored);
  // "a.xls" becomes "a.ods", but "a.v1" keeps its ending and becomes "a.v1.ods".
  if (xlauto::Has_Extension(path, ".xls")) return path.replace_extension(".ods");
  return xlauto::Has_Extension(path, ".ods") ? path : path += ".ods";
}

}  // namespace kiv::qzcalc

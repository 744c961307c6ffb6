/*
 * The semicolon-separated argument is parsed into ReportParameters, and a copy with the password
 * masked can be made for the log. Two tables map keys to members, so an ordinary new key needs
 * only a field and a table row; COMP is handled apart because it may come several times and builds
 * a list. Unknown keys are ignored.
 */
#include "repgen/parameters.h"

#include <algorithm>
#include <charconv>

#include "qz/base/text.h"

namespace kiv::repgen {
namespace {

struct TextKey {
  // The longest value is in bytes; anything beyond it is cut off without an error.
  std::string_view key;
  std::string ReportParameters::*field;
  size_t longest;
};

constexpr TextKey kTextKeys[] = {
    {"SYS_PATH", &ReportParameters::systemPath, 259},
    {"PRINTER", &ReportParameters::printer, 259},
    {"PRINT_MODE", &ReportParameters::printMode, 259},
    {"PRINT_SHEET", &ReportParameters::printSheet, 259},
    {"NAME", &ReportParameters::name, 119},
    {"PATH", &ReportParameters::path, 511},
    {"UNIQ", &ReportParameters::uniq, 119},
    {"DIRECTIVE", &ReportParameters::directive, 511},
    {"MODE", &ReportParameters::mode, 31},
    {"PLACE", &ReportParameters::place, 254},
    {"EXP_NAME", &ReportParameters::exportName, 119},
    {"PASS", &ReportParameters::pass, 119},
};

constexpr std::pair<std::string_view, int ReportParameters::*> kIntegerKeys[] = {
    {"LANG", &ReportParameters::language},
    {"LOG", &ReportParameters::log},
    {"DOING_FR3", &ReportParameters::designMode},
    {"TYPE", &ReportParameters::type},
};

void Add_Comp_Item(std::vector<CompItem>& list, std::string_view value) {
  if (std::ranges::count(value, ',') < 2) return;
  // Each call cuts a piece off the front of value, and braces guarantee evaluation from left to
  // right, so the order of the fields matters. "Logo,a.bmp,3" gives Logo, a.bmp and 3.
  list.push_back({.name = std::string(Take_Until(value, ',')),
                  .file = std::string(Take_Until(value, ',')),
                  .number = Leading_Integer(value)});
}

}  // namespace

std::optional<std::string> ReportParameters::Find_Comp_Item(std::string_view viewName) const {
  // When a name was given twice, the first item wins.
  const auto item = std::ranges::find(components, viewName, &CompItem::name);
  if (item == components.end()) return std::nullopt;
  return item->file;
}

ReportParameters Parse_Parameters(std::string_view argument) {
  ReportParameters parameters;
  while (!argument.empty()) {
    std::string_view value = Take_Until(argument, ';');
    if (value.find('=') == value.npos) continue;
    // Only the first equals sign splits the item, so a value may contain more of them. A semicolon
    // always ends it.
    const std::string_view key = Take_Until(value, '=');
    for (const TextKey& text : kTextKeys) {
      // A key that comes again replaces the earlier value.
      if (key == text.key) parameters.*text.field = value.substr(0, text.longest);
    }
    for (const auto& [name, field] : kIntegerKeys) {
      if (key == name) parameters.*field = Leading_Integer(value);
    }
    if (key == "COMP") Add_Comp_Item(parameters.components, value);
  }
  return parameters;
}

std::string Without_Password(std::string_view argument) {
  constexpr std::string_view kPassword = "PASS=";
  std::string masked;
  while (!argument.empty()) {
    const std::string_view item = Take_Until(argument, ';');
    // "NAME=a;PASS=x;LOG=1" becomes "NAME=a;PASS=***;LOG=1". An empty password stays as it is,
    // which shows in the log that none was given.
    masked += item.starts_with(kPassword) && item != kPassword ? "PASS=***" : item;
    if (!argument.empty()) masked += ';';
  }
  return masked;
}

int Leading_Integer(std::string_view text) {
  text = Skip_White(text);
  // from_chars accepts neither a plus sign nor leading white space, so both are removed first. "
  // +12ab" gives 12, and a number too large for an int leaves 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace kiv::repgen

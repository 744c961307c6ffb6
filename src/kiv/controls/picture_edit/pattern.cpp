/*
 * Matches the start of a text against alternatives that each begin with '<'. Alternative consumes
 * its pattern from the left as it goes, so an object serves for one match only. The first
 * alternative whose opening element accepts something decides the result, even if a later one
 * would accept more.
 */
#include "kiv/controls/picture_edit/pattern.h"

#include <algorithm>
#include <optional>

#include "qz/base/text.h"

namespace kiv {
namespace {

bool Is_Pattern_Letter(char c) {
  return Is_Letter(c) || std::string_view("- >=<*@").find(c) != std::string_view::npos;
}

// One alternative, matched without backtracking.
class Alternative {
 public:
  Alternative(std::string_view pattern, bool slashInAny)
      : rest_(pattern), slashInAny_(slashInAny) {}

  // Nothing when the very first element fails, so that the next alternative gets its turn.
  std::optional<size_t> Match(std::string_view text) {
    size_t accepted = 0;
    // For "ago" against "a(b(r)!->-g(o))", 'a' opens the group, 'b' fails and its group "(r)" is
    // skipped, "!->-" leads to 'g', and "(o)" completes three characters. For "abr", the "!-"
    // after the group is stepped over and the '>' ends the match.
    for (bool first = true; !rest_.empty() && !At('<') && !At('>'); first = false) {
      if (At(')') || At('!')) {
        Skip(At('!') ? 2 : 1);
        continue;
      }
      const size_t consumed = MatchElement(text.substr(accepted));
      if (consumed == 0 && first) return std::nullopt;
      accepted += consumed;
      // A failed element is passed over without ending the match; what follows it is tried on the
      // same character.
      if (consumed == 0) {
        SkipGroup();
        SwitchBranch();
      } else if (At('(')) {
        Skip(1);
      }
    }
    return accepted;
  }

 private:
  bool At(char c) const { return rest_.starts_with(c); }
  void Skip(size_t count) { rest_.remove_prefix(std::min(count, rest_.size())); }

  char Take() {
    const char c = rest_.empty() ? '\0' : rest_.front();
    Skip(1);
    return c;
  }

  size_t TakeRepeatCount() {
    auto at_digit = [&] { return !rest_.empty() && Is_Digit(rest_.front()); };
    if (!at_digit()) return 1;
    const size_t count = Take() - '0';
    return at_digit() ? count * 10 + (Take() - '0') : count;
  }

  size_t MatchElement(std::string_view text) {
    // The count is an upper limit: "3#" accepts "12" as two characters. It has at most two digits.
    text = text.substr(0, TakeRepeatCount());
    const char set = Take();
    if (set == '\'' || set == '`') {
      // Either quote mark closes the set, whichever opened it.
      const std::string_view members = rest_.substr(0, rest_.find_first_of("'`"));
      Skip(members.size() + 1);
      return std::min(text.find_first_not_of(members), text.size());
    }
    return std::ranges::find_if_not(text, [&](char c) { return IsInSet(c, set); }) - text.begin();
  }

  bool IsInSet(char c, char set) const {
    switch (set) {
      case '#': return Is_Digit(c);
      case '@': return Is_Pattern_Letter(c);
      case '*': return Is_Digit(c) || Is_Pattern_Letter(c) || (slashInAny_ && c == '/');
      default: return c == set;
    }
  }

  void SkipGroup() {
    if (!At('(')) return;
    // Counting depth skips nested groups whole; an unclosed one ends with the pattern.
    int depth = 0;
    do {
      const char c = Take();
      depth += (c == '(') - (c == ')');
    } while (depth > 0 && !rest_.empty());
  }

  // After a failed element, "!d...d" leads behind the second delimiter.
  void SwitchBranch() {
    if (!At('!')) return;
    Skip(1);
    const char delimiter = Take();
    const size_t end = rest_.find(delimiter);
    Skip(end == rest_.npos ? rest_.size() : end + 1);
  }

  std::string_view rest_;
  bool slashInAny_;
};

}  // namespace

size_t MatchMonthPattern(std::string_view text, std::string_view pattern, bool slashInAny) {
  if (pattern.empty()) return 0;
  for (size_t start = 0; start != pattern.npos; start = pattern.find('<', start + 1)) {
    if (const auto accepted = Alternative(pattern.substr(start + 1), slashInAny).Match(text)) {
      return *accepted;
    }
  }
  return 0;
}

}  // namespace kiv

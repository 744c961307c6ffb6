// The small pattern language of '%' and 'P' pictures and of month names.
// docs/picture-edits.md describes it.
#pragma once

#include <string_view>

namespace kiv {

// How many leading characters of the text the pattern accepts. The pattern begins with the '<' of
// its first alternative; an empty one accepts nothing. `slashInAny` adds '/' to the set '*'.
size_t MatchMonthPattern(std::string_view text, std::string_view pattern, bool slashInAny);

}  // namespace kiv

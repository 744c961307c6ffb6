// Data files that a version without page sums has written: the version before them, put back by
// the launcher or run by hand.
//
// Such a version keeps the room for the sums but not the sums. Each page that it changed keeps the
// sum of its former bytes, each page that it added has none, and its first page, which every commit
// changes, is among them. A file whose sums fail in that way and no other, and whose records,
// entries and counters all agree when it is read without them, is vouched for: its pages get their
// sums again. What the sums would have seen inside those pages, a changed byte in a record's
// unkeyed bytes, nothing else can see.
#pragma once

#include <cstdint>
#include <optional>

#include "db/isam/pair.h"

namespace kiv::isam {

struct EarlierWrites {
  uint32_t pages = 0;     // of the file
  uint32_t unsummed = 0;  // among them, which have their sums again
};

// Nothing when the file does not look so, is not whole without its sums, or is open elsewhere; the
// caller then goes on as for any damage, and the file is as it was.
std::optional<EarlierWrites> Resum_Earlier_Writes(const Pair& pair);

}  // namespace kiv::isam

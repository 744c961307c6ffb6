// The factors of the solver's terms, by term kind, entry and slot.
#pragma once

#include <array>
#include <cstddef>

namespace kiv {

constexpr size_t kTermKinds = 8;
constexpr size_t kTermEntries = 3;
constexpr size_t kTermSlots = 7;

struct TermEntry {
  std::array<double, kTermSlots> factors{};
};

using TermTable = std::array<std::array<TermEntry, kTermEntries>, kTermKinds>;

// The entry with its default factors; the slots that have none are zero.
TermEntry Init_Term_Entry(size_t kind, size_t entry);

TermTable Make_Term_Table();

}  // namespace kiv

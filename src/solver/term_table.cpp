/*
 * Fills the table by looking up each kind and entry in a short list of defaults, so a single entry
 * reset through Init_Term_Entry equals the one in a fresh table.
 */
#include "solver/term_table.h"

namespace kiv {
namespace {

struct DefaultFactors {
  size_t kind;
  size_t entry;
  TermEntry term;
};

// The first row gives kind 1, entry 1 the factor 0.5 in slot 4. Kinds 0 and 4 have no row and stay
// zero.
constexpr DefaultFactors kDefaultFactors[] = {
    {1, 1, {{0, 0, 0, 0, 0.5}}}, {1, 2, {{0, 0, 0, 0.5}}}, {2, 0, {{0, 0.5, 1}}},
    {2, 1, {{0, 0, 0.5, 1}}},    {3, 1, {{0.5, 1}}},       {3, 2, {{0, 1}}},
    {5, 1, {{0, 1, 1, 0.5, 1}}}, {5, 2, {{0, 0, 0.5}}},    {6, 0, {{0, 1, 0.5}}},
    {6, 1, {{0, 0, 1, 0.5}}},    {7, 1, {{1, 0.5}}},       {7, 2, {{1, 0.5}}},
};

}  // namespace

TermEntry Init_Term_Entry(size_t kind, size_t entry) {
  for (const DefaultFactors& defaults : kDefaultFactors) {
    if (defaults.kind == kind && defaults.entry == entry) return defaults.term;
  }
  return {};
}

TermTable Make_Term_Table() {
  TermTable table;
  for (size_t kind = 0; kind < kTermKinds; ++kind) {
    for (size_t entry = 0; entry < kTermEntries; ++entry) {
      table[kind][entry] = Init_Term_Entry(kind, entry);
    }
  }
  return table;
}

}  // namespace kiv

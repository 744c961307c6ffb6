// Finding a value in a list of 50,000 entries against one of 500.
#include <fmt/core.h>

#include "kiv/controls/list/list_values.h"
#include "support/figure.h"

namespace kiv {
namespace {

// Times 200,000 lookups by stored value in a long list and in a short one. Each work searches for
// 500 values prepared beforehand, so formatting the codes stays out of the timing.
constexpr int kManyEntries = 50'000;
constexpr int kFewEntries = 500;
constexpr int kRounds = 400;
constexpr double kLimit = 3;

std::string Code_Of(int number) { return fmt::format("CL{:08}", number); }

ListValuesPtr List_Of(int count) {
  std::vector<ListItem> entries;
  for (int number = 0; number < count; ++number) {
    entries.push_back({Code_Of(number), fmt::format("Bond {}", number)});
  }
  return std::make_shared<ListValues>(std::move(entries), ListRules{.byDisplay = true});
}

// As many values of either list, spread evenly over it.
bench::Work Searches_In(const ListValuesPtr& list) {
  std::vector<std::string> sought;
  // In the long list this takes every 100th entry, CL00000000, CL00000100 and so on; in the short
  // one it takes each entry once.
  for (int i = 0; i < kFewEntries; ++i) sought.push_back(Code_Of(i * list->Count() / kFewEntries));
  // The closure shares ownership of the list, which main passes as a temporary.
  return [list, sought] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& code : sought) {
        const ListItem* entry = list->FindItem(code, ListMatch::Stored);
        // Going back through the row also checks that the entry's row number agrees with the
        // list's order.
        bench::Require(entry && list->AtRow(entry->row).value == code, "the value's row is found");
      }
    }
  };
}

}  // namespace
}  // namespace kiv

int main() {
  using namespace kiv;
  const double ratio =
      bench::Ratio(Searches_In(List_Of(kManyEntries)), Searches_In(List_Of(kFewEntries)));
  return bench::Report("list-growth", ratio, kLimit);
}

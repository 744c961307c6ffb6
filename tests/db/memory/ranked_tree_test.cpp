/*
 * Runs random inserts and removals on a RankedTree and a std::multimap side by side. Before each
 * change the three key searches must agree, and at each target size a full walk compares ranks and
 * neighbours. The multimap puts a new record behind its equals, so the tree must do so too.
 */
#include "db/memory/ranked_tree.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace kiv {
namespace {

using Model = std::multimap<std::string, MemRecord*>;

void Expect_Same(const RankedTree& tree, const Model& model) {
  ASSERT_EQ(tree.Size(), model.size());
  uint32_t rank = 0;
  MemRecord* previous = nullptr;
  for (const auto& [key, record] : model) {
    ASSERT_EQ(tree.Nth(rank), record);
    ASSERT_EQ(tree.Rank(*record), rank++);
    ASSERT_EQ(tree.Previous(*record), previous);
    // The rank was raised two lines above, so this compares the successor with the record at the
    // next rank.
    ASSERT_EQ(tree.Next(*record), tree.Nth(rank));
    previous = record;
  }
}

// Three levels grow and wither twice. Keys repeat, and many differ only beyond what a node holds.
TEST(RankedTree, AgreesWithAMultimap) {
  std::mt19937 random;
  const auto anyKey = [&] { return fmt::format("{:016}{:02}", random() % 40, random() % 60); };
  RankedTree tree(0);
  Model model;
  // Tree and model hold pointers to these records; a deque does not move its elements when it
  // grows at the end.
  std::deque<MemRecord> records;

  for (const size_t target : {8000, 50, 5000, 0, 10}) {
    while (model.size() != target) {
      const std::string key = anyKey();
      const auto atLeast = model.lower_bound(key);
      const auto above = model.upper_bound(key);
      ASSERT_EQ(tree.FirstAtLeast(key), atLeast != model.end() ? atLeast->second : nullptr);
      ASSERT_EQ(tree.FirstEqual(key), atLeast != above ? atLeast->second : nullptr);
      ASSERT_EQ(tree.LastAtMost(key), above != model.begin() ? std::prev(above)->second : nullptr);

      // Four steps in five go towards the target and one goes away from it, so inserts and
      // removals mix.
      const bool mostly = random() % 5 != 0;
      if (model.empty() || mostly == (model.size() < target)) {
        tree.Insert(records.emplace_back(), key);
        model.emplace(key, &records.back());
      } else {
        const auto doomed = atLeast != model.end() ? atLeast : model.begin();
        tree.Remove(*doomed->second);
        model.erase(doomed);
      }
    }
    Expect_Same(tree, model);
  }
}

}  // namespace
}  // namespace kiv

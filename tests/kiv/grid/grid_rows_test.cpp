/*
 * Checks in what order a grid shows the records of its segments: sorted by a segment's own order,
 * merged by key, or folded into groups. The tests bind the columns first, then set the order or
 * merge mode, then load rows with Assign or Put, and read the result back as lists of record
 * numbers. The last test compares an outline kept up to date step by step with one built anew.
 */
#include "kiv/grid/model/grid_rows.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <random>

namespace kiv {
namespace {

using testing::ElementsAre;
using namespace std::string_view_literals;

// The texts become the cells in turn. The key places the row among those of other segments and in
// its group; tests that sort one segment by its texts leave it empty.
StoredRow Row(RecordNumber record, std::vector<std::string> texts, GridOrderKey key = {}) {
  StoredRow row{.record = record, .key = std::move(key)};
  for (std::string& text : texts) row.cells.push_back({.text = std::move(text)});
  return row;
}

// Goes through the rows of the whole grid, so the lists of two segments line up; 0 stands where
// the segment has no record in a row.
std::vector<RecordNumber> Shown(const GridRows& rows, int segment = 0) {
  std::vector<RecordNumber> records;
  for (int row = 0; row < rows.RowCount(); ++row) records.push_back(rows.RecordAtRow(segment, row));
  return records;
}

void Bind(GridRows& rows, std::initializer_list<int> segments) {
  for (int segment : segments) rows.BindColumn(segment);
}

TEST(OrderSpec, FlagsCarryOverAndAFaultKeepsTheEarlierEntries) {
  const GridOrderSpec spec =
      Parse_Order_Spec("\xFF|\xFF~\x02{\x02\x80\x02}\x7F\x80\x09\x01\x80"sv, 2);
  EXPECT_FALSE(spec.valid);
  // The entries read before the fault stay in the list although valid is false, so a filled list
  // is no sign of a good spec.
  ASSERT_EQ(spec.entries.size(), 2);
  const OrderEntry& first = spec.entries[0];
  EXPECT_TRUE(first.keys[0].descending && first.keys[0].ignoresReverse);
  EXPECT_EQ(first.typeAheadColumn, 1);
  const OrderEntry& second = spec.entries[1];
  EXPECT_TRUE(second.chosen && second.descending && second.ordersByMergeKey);
  EXPECT_FALSE(Parse_Order_Spec("\x01\x01", 2).valid) << "it has no end";
}

TEST(GridRows, SortsByBytesWithTiesInTheFilesOrderWhenAsked) {
  GridRows rows;
  Bind(rows, {0});
  rows.ApplySegmentOrder(0, "\x01\x01\x7F~\x80");
  rows.Assign(0, {Row(1, {"9"}), Row(2, {"10"}), Row(3, {"9"})});
  // The last argument names the record that the new one precedes in the file, so among the equal
  // texts 4 comes between 1 and 3. By bytes "10" sorts before "9".
  rows.Put(0, Row(4, {"9"}), 3);
  EXPECT_THAT(Shown(rows), ElementsAre(2, 1, 4, 3));
  rows.ActivateSortMark(0);
  // Turning the order round moves "10" to the end but leaves the ties as 1, 4, 3.
  EXPECT_THAT(Shown(rows), ElementsAre(1, 4, 3, 2));
  EXPECT_TRUE(rows.SortMarkOf(0)->descending);
  rows.Renumber(0, 4, 40);
  EXPECT_EQ(rows.RowOfRecord(0, 40), 1);
}

// A load compares the first bytes of each text apart from the rest: texts that share them, or end
// inside them, must still come in the order of all their bytes.
TEST(GridRows, ALoadOrdersLongTextsThatShareTheirStartByAllTheirBytes) {
  // Records 1 and 8 have the same text, to show that ties keep the file's order. The bytes \x80
  // and \xE9 must sort above the letters, as std::string compares bytes as unsigned.
  const std::vector<std::string> texts = {"abcdefghijklmnopq",
                                          "abcdefghijklmnop",
                                          "abcdefghijklmnopr",
                                          "abcdefghijklmno",
                                          "abcdefghijklmnop\x80",
                                          "abcdefghijklmnoq",
                                          "",
                                          "abcdefghijklmnopq",
                                          "abcdefghijklmnopqrstuvwxyz0123456789",
                                          "abcdefghijklmnopqrstuvwxyz0123456788",
                                          "\xE9t\xE9",
                                          "abc"};
  std::vector<StoredRow> loaded;
  std::vector<RecordNumber> inFileOrder;
  for (size_t index = 0; index < texts.size(); ++index) {
    const auto record = static_cast<RecordNumber>(index + 1);
    loaded.push_back(Row(record, {texts[index]}));
    inFileOrder.push_back(record);
  }
  // The expected order, from a plain stable sort. Descending swaps the comparison and doesn't
  // reverse the list, which would put record 8 before record 1. Records count from 1, hence the
  // index less one.
  const auto sorted = [&](bool descending) {
    std::vector<RecordNumber> records = inFileOrder;
    std::ranges::stable_sort(records, [&](RecordNumber a, RecordNumber b) {
      return descending ? texts[a - 1] > texts[b - 1] : texts[a - 1] < texts[b - 1];
    });
    return records;
  };

  GridRows rows;
  Bind(rows, {0});
  rows.ApplySegmentOrder(0, "\x01\x01\x7F~\x80");
  rows.Assign(0, loaded);
  EXPECT_EQ(Shown(rows), sorted(false));
  rows.ActivateSortMark(0);
  EXPECT_EQ(Shown(rows), sorted(true));
}

TEST(GridRows, TypingFindsTheLongestBeginning) {
  GridRows rows;
  Bind(rows, {0});
  rows.ApplySegmentOrder(0, "\x01{\x01\x80");
  rows.Assign(0, {Row(1, {"Lima"}), Row(2, {"bogota"}), Row(3, {"Buenos Aires"})});
  // Case is ignored, so the order is bogota, Buenos Aires, Lima, and "B" finds the first of the
  // two. "bux" falls back to the two letters that match; "z" still yields a record, with length 0.
  const std::tuple<const char*, RecordNumber, size_t> cases[] = {
      {"B", 2, 1}, {"bu", 3, 2}, {"LIMA", 1, 4}, {"bux", 3, 2}, {"z", 1, 0}};
  for (const auto& [typed, record, length] : cases) {
    const TypeAheadMatch match = rows.Cache(0).TypeAhead(typed).value();
    EXPECT_EQ(std::pair(match.record, match.length), std::pair(record, length)) << typed;
  }
}

TEST(GridRows, ASecondSegmentJoinsTheLastRowOfARun) {
  GridRows rows;
  Bind(rows, {0, 1});
  rows.SetMergeMode(MergeMode::Ascending);
  rows.Assign(0, {Row(1, {""}, {"k"}), Row(2, {""}, {"k"})});
  rows.Assign(1, {Row(7, {""}, {"k"}), Row(8, {""}, {"a"})});
  // Key "a" comes first with record 8 alone. Under "k" record 7 shares the row of 2, not that of
  // 1.
  EXPECT_THAT(Shown(rows, 0), ElementsAre(0, 1, 2));
  EXPECT_THAT(Shown(rows, 1), ElementsAre(8, 0, 7));
  rows.Remove(0, 1);
  // Record 2 moves up into the place of 1, and the grid still has three rows.
  EXPECT_THAT(Shown(rows, 0), ElementsAre(0, 2, 0));
}

TEST(GroupOutline, TheLimitHoldsRowsBackUntilTheGroupIsExpanded) {
  GridRows rows;
  Bind(rows, {0});
  rows.SetMergeMode(MergeMode::Ascending);
  GroupOutline& outline = rows.Outline();
  outline.DeclareLevel(1, LevelState::Expanded);
  outline.SetLimit(2);
  // The shared "g" makes one group at level 1; the second part of the key keeps the three rows
  // apart and in order.
  for (RecordNumber record : {1, 2, 3})
    rows.Put(0, Row(record, {""}, {"g", std::to_string(record)}), 0);
  EXPECT_THAT(Shown(rows), ElementsAre(1, 2));
  outline.Reveal(rows.Merged().RowOf(0, 3));
  EXPECT_THAT(Shown(rows), ElementsAre(1, 2, 3));
  // A group is named by one of its rows and a level. Collapsed, it still shows its first row.
  outline.SetGroupState(rows.MergedRowAt(0), 1, LevelState::Collapsed);
  EXPECT_THAT(Shown(rows), ElementsAre(1));
  EXPECT_EQ(outline.StateOfLevel(1), LevelState::Collapsed);
}

// Two segments under two levels, by key either way or by the second segment's own order.
TEST(GroupOutline, FollowsRandomChangesAsIfItWereRebuilt) {
  for (const int variant : {0, 1, 2}) {
    GridRows rows;
    Bind(rows, {0, 1});
    rows.SetMergeMode(variant == 1 ? MergeMode::Descending : MergeMode::Ascending);
    GroupOutline& outline = rows.Outline();
    outline.DeclareLevel(1, LevelState::Expanded);
    outline.DeclareLevel(2, LevelState::Expanded);
    if (variant == 2) rows.ApplySegmentOrder(1, "\x02}\x02\x80");

    // Seeded with the variant, so a failing step comes again on the next run.
    std::mt19937 random(variant);
    auto below = [&](int bound) { return static_cast<int>(random() % bound); };
    auto digit = [&](int bound) { return std::to_string(below(bound)); };
    for (int step = 0; step < 1500; ++step) {
      const int segment = below(2);
      // With just 40 record numbers, many puts meet a record that is already there, and many
      // removals one that isn't.
      const RecordNumber record = 1 + below(40);
      if (const int action = below(10); action < 6) {
        rows.Put(segment, Row(record, {digit(9)}, {digit(4), digit(3), digit(3)}), 0);
      } else if (action < 9) {
        rows.Remove(segment, record);
      } else if (const MergedRowId row = rows.MergedRowAt(below(20))) {
        outline.SetGroupState(row, 1 + below(2), Level_State_Of(below(2)));
      }
      // Copied before Rebuild replaces it. As every step ends with a rebuild, an error can't carry
      // over, and the step in the message is the one that caused it.
      const std::vector<MergedRowId> followed = outline.Shown().All();
      outline.Rebuild();
      ASSERT_EQ(followed, outline.Shown().All()) << "variant " << variant << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace kiv

// Stored column layouts and the column chooser's decisions.

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <pugixml.hpp>

#include "kiv/controls/block/grid_layout.h"
#include "kiv/dialogs/column_choice.h"

namespace kiv {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Checks column layouts without a window: how they are written as text and read back, how a stored
// choice is merged with a changed design, and how the chooser's model orders, groups and picks
// columns. The merge needs two stored texts: the base, which is the design at the time of storing,
// and the user's selection. Comparing the base with the present definition tells a new column from
// one that the user removed. The tests share one storage name, so those that restore first store
// what they need.
constexpr std::string_view kStorage = "principal\\tabla";

// The name counts from 1 and the position from 0, so position 2 is "Column_3". Tests can give
// positions alone and still get names that match between definition, base and selection.
GridColumn Column(int position, int width = 80, bool byDefault = true,
                  ColumnState state = ColumnState::Optional) {
  return {.name = fmt::format("Column_{}", position + 1),
          .caption = fmt::format("C{}", position + 1),
          .width = width,
          .state = state,
          .position = position,
          .select_default = byDefault,
          .movable = true};
}

GridColumns Columns(std::initializer_list<int> positions) {
  GridColumns columns;
  for (const int position : positions) columns.push_back(Column(position));
  return columns;
}

std::vector<int> Positions(const GridColumns& columns) {
  std::vector<int> positions;
  for (const GridColumn& column : columns) positions.push_back(column.position);
  return positions;
}

// Both texts are written, since a selection alone can't say which columns the design had when the
// user chose.
void Store(const GridColumns& base, const GridColumns& selection) {
  Registry_Write_Bloque_Setting(kStorage, Compose_Layout_Text(base), BloqueSetting::Base);
  Registry_Write_Bloque_Setting(kStorage, Compose_Layout_Text(selection), BloqueSetting::Select);
}

// A missing setting reads as empty text, so the callers can compare without a check.
std::string Stored(BloqueSetting kind) {
  return Registry_Read_Bloque_Setting(kStorage, kind).value_or("");
}

TEST(GridLayoutText, IsOneLineThatAnyParserReadsWhateverTheNames) {
  GridColumn odd = Column(0, 90);
  // The attributes are quoted with apostrophes, so an apostrophe in a name must be escaped or it
  // would end the value. The ampersand and "<" are escaped too, while ">" may stand as it is, and
  // the byte \xE9 passes through unchanged.
  odd.name = "Precio d'oro & <plata> \xE9";
  odd.color = "255";
  odd.hor_alignment = 2;
  odd.ver_alignment = 8;
  odd.col_segment = true;
  const std::string text = Compose_Layout_Text({odd});
  EXPECT_EQ(text,
            "<?xml version='1.0'?><Fields version='1.5'><Field  name='Precio d&apos;oro &amp; "
            "&lt;plata> \xE9' width='90' color='255' segment='0' position='0' select_default='1' "
            "hor_alignment='2' ver_alignment='8' col_segment='1'> </Field></Fields>");
  const std::optional<StoredLayout> read = Parse_Layout_Text(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, "1.5");
  ASSERT_EQ(read->columns.size(), 1);
  EXPECT_EQ(read->columns[0].name, odd.name);
  EXPECT_EQ(read->columns[0].width, 90);
  EXPECT_TRUE(read->columns[0].select_default && read->columns[0].col_segment);
  EXPECT_EQ(read->columns[0].hor_alignment, 2);
}

TEST(GridLayoutText, NumbersReadAsTheyLeadAndDamageIsNoLayout) {
  // A number is read as far as it goes: " -12px" gives -12, and "x" gives 0.
  const auto read = Parse_Layout_Text(
      "<Fields v='2'><Field name='a' width=' -12px' position='x'/></Fields><Field name='b'/>");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, "2") << "whatever the first attribute is called";
  ASSERT_EQ(read->columns.size(), 1) << "nothing after the first Fields is read";
  EXPECT_EQ(read->columns[0].width, -12);
  EXPECT_EQ(read->columns[0].position, 0);
  // The stray apostrophe makes the text malformed, which gives no layout at all. Empty text is
  // different: it gives a layout without columns.
  EXPECT_FALSE(Parse_Layout_Text("<Fields version='1.5'><Field name='a'b'/>"));
  EXPECT_TRUE(Parse_Layout_Text("")->columns.empty());
}

// The stored base stands for the design that the user saw, and the definition for the design of
// today. The last field tells whether restoring must change the stored texts.
struct RestoreCase {
  const char* what;
  int mode;
  GridColumns definition;
  GridColumns storedBase;
  GridColumns storedSelection;
  std::vector<int> shown;
  bool storesAgain;
};

class GridLayoutRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(GridLayoutRestore, MergesTheDesignWithTheUsersChoice) {
  const RestoreCase& c = GetParam();
  Store(c.storedBase, c.storedSelection);
  // Joins the two texts, so that a change in either counts as storing again.
  auto both = [] { return Stored(BloqueSetting::Base) + Stored(BloqueSetting::Select); };
  const std::string before = both();
  GridColumns definition = c.definition;
  GridColumns selection;
  // The layout fills the selection that it was given, which starts empty here. The definition is a
  // copy, as the parameter is constant and the layout takes it for its own use.
  GridLayout layout(definition, selection, c.mode);
  EXPECT_EQ(layout.Restore(kStorage), c.mode == 0);
  EXPECT_THAT(Positions(selection), ElementsAreArray(c.shown));
  EXPECT_EQ(both() != before, c.storesAgain) << c.what;
  if (c.storesAgain) {
    EXPECT_EQ(Stored(BloqueSetting::Select), Compose_Layout_Text(selection));
  }
}

// The position serves as an index too, so the columns must be numbered from 0 without gaps. The
// same holds for the next helper.
GridColumns With_Hidden(GridColumns columns, int position) {
  columns[position].state = ColumnState::Hidden;
  return columns;
}

GridColumns Without_Default(GridColumns columns, int position) {
  columns[position].select_default = false;
  return columns;
}

// In the first case column 2 is missing from the base, so it is new and goes in after 1 and before
// 3. Column 4 is in the base but not in the selection, so the user removed it and it stays out.
// Mode 1 ignores such a removal: {0, 2} becomes {0, 1, 2}. In the last case the shown columns
// don't change, yet the texts are stored again, because the definition has gained a column that
// the base lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayoutRestore,
    testing::Values(RestoreCase{"a new default column goes beside its neighbour",
                                0,
                                Columns({0, 1, 2, 3, 4}),
                                Columns({0, 1, 3, 4}),
                                Columns({0, 1, 3}),
                                {0, 1, 2, 3},
                                true},
                    RestoreCase{"the user's order stays",
                                0,
                                Columns({0, 1, 2}),
                                Columns({0, 1, 2}),
                                Columns({2, 0}),
                                {2, 0},
                                false},
                    RestoreCase{"a dropped column leaves",
                                0,
                                Columns({0, 2}),
                                Columns({0, 1, 2}),
                                Columns({0, 1, 2}),
                                {0, 2},
                                true},
                    RestoreCase{"a column named twice shows once",
                                0,
                                Columns({0, 1}),
                                Columns({0, 1}),
                                Columns({1, 0, 1}),
                                {1, 0},
                                false},
                    RestoreCase{"a hidden column never shows",
                                0,
                                With_Hidden(Columns({0, 1}), 1),
                                Columns({0, 1}),
                                Columns({0, 1}),
                                {0},
                                false},
                    RestoreCase{"mode 0 leaves out a default column the user removed",
                                0,
                                Columns({0, 1, 2}),
                                Columns({0, 1, 2}),
                                Columns({0, 2}),
                                {0, 2},
                                false},
                    RestoreCase{"other modes put it back",
                                1,
                                Columns({0, 1, 2}),
                                Columns({0, 1, 2}),
                                Columns({0, 2}),
                                {0, 1, 2},
                                true},
                    RestoreCase{"an optional column is only offered",
                                0,
                                Without_Default(Columns({0, 1, 2}), 2),
                                Columns({0, 1}),
                                Columns({0, 1}),
                                {0, 1},
                                true}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(GridLayout, ADesignersWidthChangeAddsToTheUsersInModeZeroOnly) {
  for (const int mode : {0, 1}) {
    GridColumns base = Columns({0});
    GridColumns selection = Columns({0});
    selection[0].width = 120;
    selection[0].color = "65280";
    Store(base, selection);
    GridColumns definition = Columns({0});
    definition[0].width = 100;
    GridColumns shown;
    GridLayout(definition, shown, mode).Restore(kStorage);
    ASSERT_EQ(shown.size(), 1);
    // The design went from 80 to 100 and the user had 120. Mode 0 adds the difference, 120 + (100
    // - 80) = 140; mode 1 takes the design's 100. The user's colour survives in both.
    EXPECT_EQ(shown[0].width, mode == 0 ? 140 : 100);
    EXPECT_EQ(shown[0].color, "65280");
  }
}

TEST(GridLayout, DamagedOutdatedOrLongLayouts) {
  GridColumns definition = Columns({0, 1, 2});
  definition[2].select_default = false;
  // Takes the definition by reference, so the later replacement by 60 columns counts too. The
  // selection is new for each call.
  auto restored = [&] {
    GridColumns shown;
    GridLayout(definition, shown, 0).Restore(kStorage);
    return Positions(shown);
  };
  // The text breaks off inside a tag, so the default columns show: 0 and 1, as 2 is no default.
  Registry_Write_Bloque_Setting(kStorage, "<Fields version='1.5'><Field name='Column_1",
                                BloqueSetting::Select);
  EXPECT_THAT(restored(), ElementsAre(0, 1)) << "damaged";
  // Well-formed but of version 1.4. It names just Column_3, so showing 0 and 1 proves that it was
  // left aside and not merged.
  Registry_Write_Bloque_Setting(
      kStorage,
      "<?xml version='1.0'?><Fields version='1.4'><Field  name='Column_3'> </Field></Fields>",
      BloqueSetting::Select);
  EXPECT_THAT(restored(), ElementsAre(0, 1)) << "outdated";

  // Far more than 5000 bytes, as a block of 60 columns stores.
  GridColumns wide;
  // Stored in reverse, from 59 down to 0, while the definition runs upwards. Finding 59 first and
  // 0 last shows that the whole text was read and the user's order kept.
  for (int position = 0; position < 60; ++position) wide.push_back(Column(59 - position));
  Store(wide, wide);
  ASSERT_GT(Stored(BloqueSetting::Select).size(), 5000);
  definition.clear();
  for (int position = 0; position < 60; ++position) definition.push_back(Column(position));
  const std::vector<int> shown = restored();
  ASSERT_EQ(shown.size(), 60);
  EXPECT_EQ(shown.front(), 59);
  EXPECT_EQ(shown.back(), 0);
}

TEST(GridLayout, SelectionsForTheChooser) {
  // Column 0 is a default, 1 is optional, 2 is hidden, and 3 is no default but fixed. The fixed
  // one therefore belongs to the defaults all the same, and the hidden one stays out even when all
  // are asked for.
  GridColumns definition = Columns({0, 1, 2, 3});
  definition[1].select_default = false;
  definition[2].state = ColumnState::Hidden;
  definition[3].select_default = false;
  definition[3].state = ColumnState::Fixed;
  GridColumns selection = Columns({3, 0, 1});
  selection[1].width = 33;
  selection[2].select_default = false;
  GridLayout layout(definition, selection, 0);
  GridColumns list;
  layout.SelectDefaultColumns(list);
  EXPECT_THAT(Positions(list), ElementsAre(0, 3));
  layout.SelectAllColumns(list);
  EXPECT_THAT(Positions(list), ElementsAre(0, 1, 3));
  // The selection is in the order 3, 0, 1, but the list comes in column order. Column 1, a default
  // in neither list, is left out.
  layout.SelectSavedColumns(list);
  EXPECT_THAT(Positions(list), ElementsAre(0, 3));
  EXPECT_EQ(list[0].width, 33) << "the user's width";
  // Optional means here that select_default is off, not ColumnState::Optional: the lone column in
  // the second check has that state and still doesn't count.
  EXPECT_TRUE(GridLayout::HasOptionalColumns(selection));
  EXPECT_FALSE(GridLayout::HasOptionalColumns(Columns({0})));
}

// --- The chooser

std::vector<std::string> Rows_Of(const ColumnChoice& choice, const std::vector<ChoiceRow>& rows) {
  std::vector<std::string> texts;
  for (const ChoiceRow& row : rows) {
    // A short separator becomes "_" and a long one "___", so that a test can tell the two apart.
    texts.push_back(row.IsSeparator() ? (row.longSeparator ? "___" : "_")
                                      : choice.Caption(row.position));
  }
  return texts;
}

// Columns 1 to 6 at positions 1 to 6, all movable.
GridColumns Six() {
  // Positions start at 1 here, so the column at index 2 has position 3. Keep the two apart in the
  // tests below.
  GridColumns columns;
  for (int position = 1; position <= 6; ++position) {
    GridColumn column = Column(position);
    column.position = position;
    column.caption = std::to_string(position);
    columns.push_back(column);
  }
  return columns;
}

TEST(ColumnChoice, MovesTakeTheirGroupMatesAlong) {
  struct Case {
    ColumnGroups groups;
    int column;
    int step;
    std::vector<int> order;
  };
  // A step of -1 goes up. In the first case 3 passes 2 alone and 4 stays behind. In the second, 3
  // and 4 pass 2 together. In the third, 5 passes 2, 3 and 4 in one step, so the inner pair isn't
  // split. The last column can't go further down, and its order stays as it was.
  const std::vector<Case> cases{
      {{{3, 4}}, 3, -1, {1, 3, 2, 4, 5, 6}},
      {{{2, 3, 4}}, 3, -1, {1, 3, 4, 2, 5, 6}},
      {{{2, 3, 4, 5}, {3, 4}}, 5, -1, {1, 5, 2, 3, 4, 6}},
      {{}, 6, 1, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    ColumnChoice choice(Six(), Six(), c.groups);
    choice.Move(c.column, c.step);
    EXPECT_THAT(choice.SelectedOrder(), ElementsAreArray(c.order)) << "moving " << c.column;
  }
}

TEST(ColumnChoice, SeparatorsPartGroups) {
  // The inner group {1, 2} ends within {1, 2, 3, 4}, which gives a short separator. Between 4 and
  // 5 no group is shared, which gives a long one.
  ColumnChoice choice(Six(), Six(), {{1, 2, 3, 4}, {1, 2}, {5, 6}});
  EXPECT_THAT(Rows_Of(choice, choice.SelectedRows()),
              ElementsAre("1", "2", "_", "3", "4", "___", "5", "6"));
}

TEST(ColumnChoice, AddingPlacesAColumnBesideItsNeighboursAndRegroupsSplitMates) {
  GridColumns opening = Six();
  // Leaves 1, 2, 4, 6. Adding 5 then puts it between 4 and 6 and not at the end.
  std::erase_if(opening, [](const GridColumn& c) { return c.position == 3 || c.position == 5; });
  ColumnChoice plain(Six(), opening, {});
  EXPECT_TRUE(plain.Add(5));
  EXPECT_THAT(plain.SelectedOrder(), ElementsAre(1, 2, 4, 5, 6));
  EXPECT_FALSE(plain.Add(5)) << "already selected";

  // 3's mates 2 and 4 are parted by the group {4, 6}: all come back in column order.
  ColumnChoice split(Six(), opening, {{2, 3, 4}, {4, 6}});
  split.Move(6, -1);
  EXPECT_THAT(split.SelectedOrder(), ElementsAre(1, 2, 6, 4));
  EXPECT_TRUE(split.Add(3));
  EXPECT_THAT(split.SelectedOrder(), ElementsAre(1, 2, 3, 4, 6));
}

TEST(ColumnChoice, ColumnsWithOneCaptionAreToldApartByPosition) {
  GridColumns base = Six();
  // With one caption for all, a lookup by caption would find the wrong column; the calls below
  // have to go by position.
  for (GridColumn& column : base) column.caption = "Precio";
  base[2].state = ColumnState::Fixed;
  GridColumns opening{base[2]};
  ColumnChoice choice(base, opening, {});
  EXPECT_TRUE(choice.Add(5));
  EXPECT_TRUE(choice.Add(2));
  EXPECT_FALSE(choice.Remove(3)) << "a fixed column stays";
  EXPECT_TRUE(choice.Remove(5));
  EXPECT_TRUE(choice.Add(6));
  // Position 2 isn't in the opening selection, so its width comes from the base, 44. Position 6
  // is, so it keeps the user's 55 unless the default widths are asked for, which gives the
  // design's 80.
  base[1].width = 44;
  opening.push_back(base[5]);
  opening.back().width = 55;
  ColumnChoice widths(base, opening, {});
  widths.Add(2);
  const GridColumns applied = widths.Result(false);
  EXPECT_THAT(Positions(applied), ElementsAre(2, 3, 6));
  EXPECT_EQ(applied[2].width, 55) << "the opening record";
  EXPECT_EQ(applied[0].width, 44);
  EXPECT_EQ(widths.Result(true)[2].width, 80) << "the design's width";
  EXPECT_THAT(Positions(choice.Result(false)), ElementsAre(2, 3, 6));
}

TEST(ColumnChoice, HiddenColumnsAreInNeitherList) {
  GridColumns base = Six();
  base[0].state = ColumnState::Hidden;
  ColumnChoice choice(base, base, {});
  EXPECT_THAT(choice.SelectedOrder(), ElementsAre(2, 3, 4, 5, 6));
  // The available rows still include columns that are already selected: all five visible ones are,
  // and the count is 5.
  EXPECT_EQ(choice.AvailableRows().size(), 5);
  EXPECT_FALSE(choice.Add(1));
}

}  // namespace
}  // namespace kiv

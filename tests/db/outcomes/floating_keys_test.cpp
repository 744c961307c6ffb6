#include <gmock/gmock.h>

#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A key on a floating number, as a change of price or a yield that may fall below zero, orders its
// records from the lowest number to the highest in a memory file as it does in a keyed file: the
// bytes of -0.5, read as an unsigned number, lie above those of 3, and those of -10 above those of
// -0.5. Searches for a number at least, or at most, a negative one land on its neighbours in that
// order.
TEST(FloatingKeys, AMemoryFileOrdersThemByTheirNumbersAsAKeyedFileDoes) {
  const std::vector<std::pair<std::string, double>> changes = {
      {"a", 1.25}, {"b", -2.5}, {"c", 0}, {"d", -0.5}, {"e", 3}, {"f", -10}};
  for (const StorageKind kind : {StorageKind::Keyed, StorageKind::Memory}) {
    for (Item (*number)(std::string) : {&Float, &Double}) {
      ProgramBuilder program;
      const FileHandle moves =
          program.File(kind, "cambios", {ViewSpec{{Text("bono", 1), number("cambio")}}},
                       {Key("cambio"), Key(Descending("cambio")).Named("baja")});
      program.Start([&](Code& code) {
        code.Open(moves);
        for (const auto& [bond, change] : changes) code.Write(moves, {bond, change});
        code.ForEachRecord(moves, [&] { code.Print(moves["bono"]); });
        for (const Locator& found : {moves.Key(1).AtLeast({-1}), moves.Key(1).AtMost({-1}),
                                     moves.Key(2).AtLeast({-1}), moves.Key(2).AtMost({-1})}) {
          code.Read(moves, found, [&] { code.Print("none"); });
          code.Print(moves["bono"]);
        }
      });
      const std::vector<std::string> printed = test::Run(program).printed;
      const auto kindName = kind == StorageKind::Keyed ? "keyed" : "memory";
      ASSERT_EQ(printed.size(), changes.size() + 4) << kindName;
      EXPECT_THAT(std::vector(printed.begin(), printed.begin() + 6),
                  ElementsAre("f", "b", "d", "c", "a", "e"))
          << kindName;
      // The first record at least -1 and the last at most -1 in the order of each key.
      EXPECT_THAT(std::vector(printed.begin() + 6, printed.end()),
                  ElementsAreArray({"d", "b", "b", "d"}))
          << kindName;
    }
  }
}

}  // namespace
}  // namespace kiv::builder

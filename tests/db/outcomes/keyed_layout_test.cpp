#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

// A trades file as an earlier version of a program kept it, with a nine-digit nominal.
Items Earlier_Trade() {
  return {Int32("numero"), UnsignedDecimal("nominal", 9), Text("bono", 8), Text("cliente", 10)};
}

struct Layout {
  const char* change;
  Items trade;
  // What the later program prints of the earlier one's trade, or nothing where its open is
  // refused.
  std::vector<std::string> read;
  const char* told;
  // Both programs declare a second field of the bond's name after the client, as a filler is.
  bool fillers = false;
};

// A program that declares a keyed file otherwise than it was made reads a field that both name
// from the bytes it was written in, or is not let open the file: its records would be read into
// the wrong fields and written back so. Fields added at the end, or a last field grown, read as
// they were written.
TEST(KeyedLayout, AFieldThatWouldBeReadFromOtherBytesThanItWasWrittenInRefusesTheOpen) {
  const std::vector<Layout> layouts{
      {"a nominal of twelve digits",
       {Int32("numero"), UnsignedDecimal("nominal", 12), Text("bono", 8), Text("cliente", 10)},
       {},
       "with different length in the field  nominal  (new= 12 , old= 9)"},
      {"the bond and the client swapped",
       {Int32("numero"), UnsignedDecimal("nominal", 9), Text("cliente", 10), Text("bono", 8)},
       {},
       "with the field  cliente  in another place"},
      {"a field added at the end",
       {Int32("numero"), UnsignedDecimal("nominal", 9), Text("bono", 8), Text("cliente", 10),
        Text("notas", 20)},
       {"BTP0933", "QUEBEC", "123456789"},
       nullptr},
      {"a name given to two fields, as the earlier program gave it",
       {Int32("numero"), UnsignedDecimal("nominal", 9), Text("bono", 8), Text("cliente", 10)},
       {"BTP0933", "QUEBEC", "123456789"},
       nullptr,
       true},
      {"the last field grown",
       {Int32("numero"), UnsignedDecimal("nominal", 9), Text("bono", 8), Text("cliente", 24)},
       {"BTP0933", "QUEBEC", "123456789"},
       nullptr},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.change);
    test::Installation installation;
    ProgramBuilder earlier{"antes"};
    Items trade = Earlier_Trade();
    Items declared = layout.trade;
    if (layout.fillers) {
      trade.push_back(Text("bono", 4));
      declared.push_back(Text("bono", 4));
    }
    const FileHandle kept = earlier.KeyedFile("operaciones", trade, Key("numero"));
    earlier.Start([&](Code& code) {
      code.Open(kept);
      code.Write(kept, {1, 123456789, "BTP0933", "QUEBEC"});
      code.Close(kept);
    });
    ASSERT_EQ(installation.Run(earlier).exitCode, 0);

    ProgramBuilder later{"despues"};
    const FileHandle trades = later.KeyedFile("operaciones", declared, Key("numero"));
    later.Start([&](Code& code) {
      code.Open(trades, [&] {
        code.Print("refused");
        code.Return();
      });
      code.ForEachRecord(trades, [&] {
        code.Print(trades["bono"]);
        code.Print(trades["cliente"]);
        code.Print(trades["nominal"]);
      });
      code.Close(trades);
    });
    const test::RunResult result = installation.Run(later);
    if (layout.told == nullptr) {
      EXPECT_THAT(result.printed, ElementsAreArray(layout.read)) << result.log;
      EXPECT_THAT(result.log, Not(HasSubstr("Ctree-Error"))) << result.log;
    } else {
      EXPECT_THAT(result.printed, ElementsAre("refused")) << result.log;
      EXPECT_THAT(result.log, AllOf(HasSubstr(layout.told), HasSubstr("<operaciones>")))
          << result.log;
    }
  }
}

}  // namespace
}  // namespace kiv::builder

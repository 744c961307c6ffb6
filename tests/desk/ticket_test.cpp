// Typing a trade into the ticket as a trader used to other programs would.
#include <gmock/gmock.h>

#include "desk/sample_desk.h"
#include "support/workbooks/workbooks.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";
constexpr const char* kTicket = "Nueva operaci.*";

// The trades that the desk exports to its workbook, by the instrument and the client.
std::vector<std::string> Exported_Trades(const test::SampleDesk& desk) {
  desk.TypeInto(kMain, {"key", "alt+i", "o"});
  const fs::path workbook = desk.Directory() / "libro.xlsx";
  EXPECT_TRUE(test::Wait_Until([&] { return fs::exists(workbook); }));
  const test::SheetFacts sheet = test::Read_Workbook(workbook);
  std::vector<std::string> trades;
  for (int row = 2; sheet.contains("C" + std::to_string(row)); ++row) {
    trades.push_back(sheet.at("C" + std::to_string(row)) + " " +
                     sheet.at("H" + std::to_string(row)));
  }
  return trades;
}

// An instrument is its code typed in full or a start that only one code has, in any case; a
// start that several share is refused. Ctrl+A selects what is typed, which the next key replaces.
TEST(Ticket, TakesATypedCodeOrTheOnlyCodeThatBeginsSoAndSelectsAllOnCtrlA) {
  test::SampleDesk desk(test::Hidden_Export("libro.xls").environment);
  const auto trade = [&](const std::string& instrument) {
    desk.TypeInto(kMain, {"key", "F2"});
    desk.TypeInto(kTicket, {"type", instrument + "\tV\t1000\t\t02032026\t\tborrador"});
    desk.Desktop().Run("xdotool", {"key", "ctrl+a"});
    desk.Desktop().Run("xdotool", {"type", "cliente " + instrument + "\r"});
  };
  trade("BTP0933");
  trade("bcp");
  trade("BTP");
  // The refused one is still on the ticket, which Escape leaves.
  desk.Desktop().Run("xdotool", {"key", "Escape", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  EXPECT_THAT(Exported_Trades(desk),
              testing::ElementsAre("s BTP0933 s CLIENTE BTP0933", "s BCP0631 s CLIENTE BCP"));
}

}  // namespace
}  // namespace kiv

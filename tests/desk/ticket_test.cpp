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

// Below the trade's number, the ticket's right half holds the yield and nothing that has the
// focus. The rows of the price, the date and the term hold the price that the instrument brings.
test::XDesktop::Picture Yield_Side(const test::SampleDesk& desk) {
  return test::Part_Of(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)), 0.5, 0.15, 1,
                       1);
}
test::XDesktop::Picture Price_Side(const test::SampleDesk& desk) {
  return test::Part_Of(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)), 0, 0.36, 0.5,
                       0.58);
}

// The next ticket opens on the last trade's record; what that trade held must not price it.
TEST(Ticket, PricesATradeOnlyFromWhatItsOwnTicketHolds) {
  test::SampleDesk desk;
  // The feed's quotes would move the price, and the pointer stays away.
  desk.TypeInto(kMain, {"key", "F5"});
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  desk.TypeInto(kMain, {"key", "F2"});
  const test::XDesktop::Picture unchosen = Price_Side(desk);
  desk.TypeInto(kTicket, {"type", "BTP0933\t"});
  test::XDesktop::Picture chosen;
  ASSERT_TRUE(test::Wait_Until([&] { return (chosen = Price_Side(desk)) != unchosen; }));
  // Without a date there is no yield yet.
  const test::XDesktop::Picture undated = Yield_Side(desk);
  test::Keep_Picture(undated, "ticket-first-undated");
  desk.TypeInto(kTicket, {"type", "V\t1000\t\t02032026\t"});
  test::XDesktop::Picture dated;
  EXPECT_TRUE(test::Wait_Until([&] { return (dated = Yield_Side(desk)) != undated; }));
  test::Keep_Picture(dated, "ticket-first-dated");
  desk.Desktop().Run("xdotool", {"key", "Return"});

  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BTP0933\t"});
  ASSERT_TRUE(test::Wait_Until([&] { return Price_Side(desk) == chosen; }));
  test::XDesktop::Picture second;
  EXPECT_TRUE(test::Wait_Until([&] { return (second = Yield_Side(desk)) == undated; }));
  test::Keep_Picture(second, "ticket-second-undated");
}

}  // namespace
}  // namespace kiv

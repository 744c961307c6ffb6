// Typing a trade into the ticket as a trader used to other programs would.
#include <gmock/gmock.h>
#include <signal.h>

#include "builder/builtins.h"
#include "desk/sample_desk.h"
#include "support/failing_files/failing_files.h"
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

std::vector<std::string> Booked_Trades(const test::SampleDesk& desk) {
  return test::Booked_Trades(desk, {"numero", "cliente"});
}

void Quit(test::SampleDesk& desk) {
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  const test::Outcome outcome = desk.Finish();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
}

// Two desks on one folder, as a second `make run` beside the first: both tickets open on the same
// next number, and the second to be accepted is booked under the next free one, which it names.
TEST(Ticket, TwoDesksOnOneFolderBookEachTradeUnderANumberOfItsOwn) {
  test::SampleDesk first;
  test::SampleDesk second(first, {});
  first.TypeInto(kMain, {"key", "F2"});
  second.TypeInto(kMain, {"key", "F2"});
  first.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tmesa uno\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !first.HasWindow(kTicket); }));
  second.TypeInto(kTicket, {"type", "BCP0631\tC\t2000\t\t02032026\t\tmesa dos\r"});
  const std::string notice = second.Desktop().AwaitWindow("Operaci.*n registrada");
  test::Keep_Picture(second.Desktop().Capture(notice), "trade-renumbered");
  second.TypeInto("Operaci.*n registrada", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !second.HasWindow(kTicket); }));
  Quit(first);
  Quit(second);
  EXPECT_THAT(Booked_Trades(first), testing::ElementsAre("1 MESA UNO", "2 MESA DOS"));
}

// A file that takes no record, as in a folder that its user may read but not change: the ticket
// stays with what was typed, and a box says that the trade was not booked.
TEST(Ticket, ATradeThatCannotBeWrittenStaysOnTheTicketAndABoxSaysSo) {
  test::SampleDesk desk(test::Uncreatable_Files("operaciones.dat-journal"));
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tmesa uno\r"});
  const std::string box = desk.Desktop().AwaitWindow("Operaci.*n no registrada");
  test::Keep_Picture(desk.Desktop().Capture(box), "trade-not-booked");
  desk.TypeInto("Operaci.*n no registrada", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow("Operaci.*n no registrada"); }));
  EXPECT_TRUE(desk.HasWindow(kTicket));
  desk.TypeInto(kTicket, {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(desk);
  EXPECT_THAT(Booked_Trades(desk), testing::IsEmpty());
}

// Books one trade on a fresh desk of the folder, and ends it.
void Book_First_Trade(test::SampleDesk& desk) {
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tprimera\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(desk);
}

// A record that the file took may still be lost with its transaction, as when the disk fails to
// keep it: the ticket closes only once the trade is on the disk, and otherwise stays with a box.
TEST(Ticket, ATradeThatTheDiskDoesNotKeepStaysOnTheTicketAndABoxSaysSo) {
  test::SampleDesk first;
  Book_First_Trade(first);
  test::SampleDesk desk(first, test::Unsyncable_Files("operaciones.dat"));
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BCP0631\tC\t2000\t\t02032026\t\tsin disco\r"});
  desk.TypeInto("Operaci.*n no registrada", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow("Operaci.*n no registrada"); }));
  EXPECT_TRUE(desk.HasWindow(kTicket));
  desk.TypeInto(kTicket, {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  desk.Finish();
  EXPECT_THAT(Booked_Trades(desk), testing::ElementsAre("1 PRIMERA"));
}

// A desk that is killed, or whose machine stops, once the ticket has closed keeps the trade.
TEST(Ticket, ABookedTradeOutlivesADeskKilledAsItsTicketCloses) {
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    test::SampleDesk desk;
    desk.TypeInto(kMain, {"key", "F2"});
    desk.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tmatada\r"});
    ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
    kill(desk.DeskProcess(), SIGKILL);
    desk.Finish();
    EXPECT_THAT(Booked_Trades(desk), testing::ElementsAre("1 MATADA")) << "round " << round;
  }
}

// A desk whose file of trades cannot be made, as in a folder that its user may not write before
// any trade was booked there, has no ticket to give: a box says why, and the desk goes on.
TEST(Ticket, ADeskWithoutItsFileOfTradesSaysSoInsteadOfGivingATicket) {
  test::SampleDesk desk(test::Uncreatable_Files("operaciones.dat"));
  desk.TypeInto(kMain, {"key", "F2"});
  const std::string box = desk.Desktop().AwaitWindow("Operaciones no disponibles");
  test::Keep_Picture(desk.Desktop().Capture(box), "trades-unavailable");
  EXPECT_FALSE(desk.HasWindow(kTicket));
  desk.TypeInto("Operaciones no disponibles", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow("Operaciones no disponibles"); }));
  EXPECT_FALSE(desk.HasWindow(kTicket));
  Quit(desk);
}

}  // namespace
}  // namespace kiv

// A trade booked while other windows of the desk read its file, on a real desk.
#include <gmock/gmock.h>

#include "desk/sample_desk.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";
constexpr const char* kTicket = "Nueva operaci.*";
constexpr const char* kBlotter = "Libro de operaciones";

void Quit(test::SampleDesk& desk) {
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  desk.Finish();
}

// For a window that another of the desk's may have taken the focus from.
void Activate_And_Type(const test::SampleDesk& desk, const std::string& title,
                       const std::string& keys) {
  desk.Desktop().Run("xdotool",
                     {"windowactivate", "--sync", desk.Desktop().AwaitWindow(title), "key", keys});
}

// Types the ticket of a trade in BTP0933 at a price of its own, all but the Enter that books it.
void Type_Ticket(const test::SampleDesk& desk) {
  Activate_And_Type(desk, kMain, "F2");
  desk.TypeInto(kTicket, {"type", "BTP0933\tC\t300000\t"});
  desk.Desktop().Run("xdotool", {"key", "ctrl+a"});
  desk.Desktop().Run("xdotool", {"type", "60\t06012027\t"});
  desk.Desktop().Run("xdotool", {"key", "ctrl+a"});
  desk.Desktop().Run("xdotool", {"type", "7\tquebec"});
}

void Book(const test::SampleDesk& desk, const std::string& ticket) {
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", ticket + "\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
}

test::XDesktop::Picture Settled(const test::SampleDesk& desk, const std::string& window) {
  test::XDesktop::Picture picture;
  EXPECT_TRUE(test::Wait_Until([&] {
    const test::XDesktop::Picture before = desk.Desktop().Capture(window);
    picture = desk.Desktop().Capture(window);
    return !picture.pixels.empty() && before == picture;
  }));
  return picture;
}

// The open blotter reads the file again while the ticket is typed, as it does to show what
// another desk books: the trade is booked as its ticket shows it all the same, as the same ticket
// is with the blotter closed, and not with what the last trade in the file held.
TEST(OpenBlotter, ATradeIsBookedAsItsTicketShowsItWhateverTheBlotterReadsMeanwhile) {
  test::SampleDesk desk;
  test::SampleDesk neighbour(desk, {});
  desk.TypeInto(kMain, {"key", "F5"});
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  Book(desk, "BCP0631\tV\t2000\t\t02032026\t20\tprimera");

  desk.TypeInto(kMain, {"key", "alt+m", "l"});
  const std::string blotter = desk.Desktop().AwaitWindow(kBlotter);
  // Below the main window and the ticket, which would otherwise show through its picture.
  desk.Desktop().Run("xdotool", {"windowmove", "--sync", blotter, "0", "560"});
  Type_Ticket(desk);
  const test::XDesktop::Picture before = Settled(desk, blotter);
  test::Keep_Picture(before, "blotter-before-neighbour");
  // The neighbour's trade on the blotter is the blotter's reading of the file, after the typing.
  Book(neighbour, "BHID-K\tV\t5000\t\t03032026\t\tvecina");
  test::XDesktop::Picture after;
  EXPECT_TRUE(
      test::Wait_Until([&] { return (after = desk.Desktop().Capture(blotter)) != before; }));
  test::Keep_Picture(after, "blotter-while-ticket");
  test::Keep_Picture(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)),
                     "ticket-while-blotter");
  desk.Desktop().Run("xdotool", {"key", "Return"});
  // The neighbour took the number that the ticket showed.
  desk.TypeInto("Operaci.*n registrada", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));

  Activate_And_Type(desk, kBlotter, "Escape");
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kBlotter); }));
  Type_Ticket(desk);
  desk.Desktop().Run("xdotool", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(neighbour);
  Quit(desk);

  const std::vector<std::string> trades = test::Booked_Trades(
      desk, {"bono", "lado", "nominal", "precio", "fecha", "plazo", "cliente", "tir"});
  ASSERT_EQ(trades.size(), 4U);
  EXPECT_THAT(trades[2], testing::StartsWith("BTP0933 C 300000 60 20270106 7 QUEBEC "));
  EXPECT_EQ(trades[2], trades[3]);
}

}  // namespace
}  // namespace kiv

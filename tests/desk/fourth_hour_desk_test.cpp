// A trade booked while other windows of the desk read its file, on a real desk.
#include <gmock/gmock.h>

#include <algorithm>

#include "desk/closing_job.h"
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

// A bond desk trades nominals of ten digits and more: the ticket takes them whole, and the closing
// report shows them whole, with its yields and clients apart.
TEST(Nominals, ANominalOfTenDigitsIsBookedWholeAndTheClosingReportKeepsItsColumnsApart) {
  test::SampleDesk desk;
  Book(desk, "BTP0933\tC\t2500000000\t\t02032026\t\tfondo alfa");
  Quit(desk);
  EXPECT_THAT(test::Booked_Trades(desk, {"nominal", "cliente"}),
              testing::ElementsAre("2500000000 FONDO ALFA"));

  test::Add_Closing_Job(desk.Directory());
  const test::Outcome closing = test::Run_Closing_Job(desk.Directory());
  ASSERT_EQ(closing.exitCode, 0) << closing.errors;
  const fs::path pdf = desk.Directory() / "../datos/hoy/reportes/exportaciones/cierre.pdf";
  if (const char* folder = std::getenv("KIV_SCREENSHOTS")) {
    test::Run_Command(
        {"pdftoppm",
         {"-png", "-r", "70", "-singlefile", pdf, fs::path(folder) / "cierre-nominal"}});
  }
  const std::string report = test::Run_Command({"pdftotext", {"-layout", pdf, "-"}}).output;
  EXPECT_THAT(report, testing::ContainsRegex(
                          " 2,500,000,000  +[0-9]+\\.[0-9]{3}  +[0-9]+\\.[0-9]{3}  +FONDO ALFA"))
      << report;
}

// The line above Aceptar, which is grey while a field that a trade needs is empty.
test::XDesktop::Picture Missing_Line(const test::SampleDesk& desk) {
  return test::Part_Of(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)), 0, 0.79, 1,
                       0.86);
}

bool Is_Blank(const test::XDesktop::Picture& picture) {
  return !picture.pixels.empty() && std::ranges::all_of(picture.pixels, [&](auto pixel) {
    return pixel == picture.pixels.front();
  });
}

// A price of 0 keeps Aceptar grey, and the ticket says why until the field is left with a price.
TEST(Ticket, APriceOfZeroSaysWhyAceptarIsGrey) {
  test::SampleDesk desk;
  desk.TypeInto(kMain, {"key", "F5"});
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BTP0933\tC\t1000\t"});
  desk.Desktop().Run("xdotool", {"key", "ctrl+a"});
  desk.Desktop().Run("xdotool", {"type", "0\t02032026\t"});
  test::XDesktop::Picture unpriced;
  EXPECT_TRUE(test::Wait_Until([&] { return !Is_Blank(unpriced = Missing_Line(desk)); }));
  test::Keep_Picture(unpriced, "ticket-missing-line");
  test::Keep_Picture(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)),
                     "ticket-price-zero");
  // Enter books nothing while the price is 0.
  desk.Desktop().Run("xdotool", {"key", "Return"});
  desk.Desktop().Run("xdotool", {"key", "shift+Tab", "shift+Tab", "ctrl+a"});
  desk.Desktop().Run("xdotool", {"type", "60\t"});
  test::XDesktop::Picture priced;
  EXPECT_TRUE(test::Wait_Until([&] { return Is_Blank(priced = Missing_Line(desk)); }));
  test::Keep_Picture(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kTicket)), "ticket-priced");
  desk.Desktop().Run("xdotool", {"key", "Return"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(desk);
  EXPECT_THAT(test::Booked_Trades(desk, {"numero", "precio"}), testing::ElementsAre("1 60"));
}

}  // namespace
}  // namespace kiv

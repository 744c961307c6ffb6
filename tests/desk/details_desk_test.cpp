// What the sample desk tells its trader when no prices come, when a trade is refused, and what
// another desk on its folder booked, shown on a real desk.
#include <gmock/gmock.h>

#include "desk/sample_desk.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";
constexpr const char* kTicket = "Nueva operaci.*";
constexpr const char* kNotBooked = "Operaci.*n no registrada";

// The line below the board, left of the middle, in pixels from the window's corner.
test::XDesktop::Picture Status_Line(const test::XDesktop& desktop, const std::string& window) {
  constexpr int kTop = 278, kHeight = 20, kWidth = 350;
  const test::XDesktop::Picture whole = desktop.Capture(window);
  test::XDesktop::Picture line{.width = kWidth, .height = kHeight};
  if (whole.width < kWidth || whole.height < kTop + kHeight) return line;
  for (int y = kTop; y < kTop + kHeight; ++y) {
    const auto row = whole.pixels.begin() + y * whole.width;
    line.pixels.insert(line.pixels.end(), row, row + kWidth);
  }
  return line;
}

// What a desk that gets its prices says, market open and stopped. The pointer stays away.
std::pair<test::XDesktop::Picture, test::XDesktop::Picture> Receiving_Lines() {
  test::SampleDesk desk;
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  const std::string window = desk.Desktop().AwaitWindow(kMain);
  const test::XDesktop::Picture open = Status_Line(desk.Desktop(), window);
  desk.TypeInto(kMain, {"key", "F5"});
  test::XDesktop::Picture stopped;
  EXPECT_TRUE(
      test::Wait_Until([&] { return (stopped = Status_Line(desk.Desktop(), window)) != open; }));
  return {open, stopped};
}

// Started by hand, or by the schedule's line, with no feed, or with a setting that gives it no
// port: no quote comes, and the status line says so rather than that the market is open, in the
// same words however it gets none.
TEST(NoPrices, ADeskThatGetsNoQuotesSaysSoHoweverItGetsNone) {
  const auto [open, stopped] = Receiving_Lines();
  const std::string port = std::to_string(test::Free_Port());
  std::optional<test::XDesktop::Picture> first;
  for (const auto& [name, arguments] : {
           std::pair<const char*, std::vector<std::string>>{"no feed", {"QZLPORT=" + port}},
           {"a port that is not one", {"QZLPORT=abc"}},
           {"no port", {}},
       }) {
    SCOPED_TRACE(name);
    test::Installation installation;
    fs::copy(test::System_Directory() / "mesa", installation / "mesa");
    const test::XDesktop desktop;
    std::vector<std::string> words = {"mesa"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    test::Child desk({.program = installation / "kiv",
                      .arguments = words,
                      .directory = installation.Directory(),
                      .environment = {desktop.Setting(), "QT_QPA_PLATFORM",
                                      "DDIR=" + installation.Directory().string()}});
    const std::string window = desktop.AwaitWindow(kMain);
    desktop.Run("xdotool", {"mousemove", "0", "0"});
    test::XDesktop::Picture line;
    EXPECT_TRUE(test::Wait_Until([&] {
      line = Status_Line(desktop, window);
      return line != open && line != stopped;
    }));
    if (first) {
      EXPECT_TRUE(line == *first);
    }
    first = line;
    test::Keep_Picture(desktop.Capture(window), std::string("no-prices-") + name);
  }
}

// `make run` with a PUERTO_MESA that is not a port starts no desk that would listen nowhere, and
// says why.
TEST(NoPrices, MakeRunRefusesAPortThatIsNotOne) {
  for (const char* port : {"abc", "0", "65536", "4761a"}) {
    SCOPED_TRACE(port);
    test::Installation installation;
    for (const char* program : {"mesa", "cotizador"}) {
      fs::copy(test::System_Directory() / program, installation / program);
    }
    const test::XDesktop desktop;
    const test::Outcome run = test::Run_Command(
        {.program = test::Source_Directory() / "tools/run-sample",
         .arguments = {installation.Directory()},
         .environment = {desktop.Setting(), "QT_QPA_PLATFORM", std::string("PUERTO_MESA=") + port,
                         "DDIR=" + installation.Directory().string()}},
        std::chrono::seconds(30));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.errors, testing::HasSubstr(std::string("PUERTO_MESA=") + port));
    EXPECT_TRUE(desktop.FindWindow(kMain).empty());
  }
}

// A notice's cause begins with the time at which it came, which differs between any two: the
// left of the picture goes, and with it the time.
test::XDesktop::Picture Without_Time(test::XDesktop::Picture picture) {
  constexpr int kTimeWidth = 75;  // pixels
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < std::min(kTimeWidth, picture.width); ++x)
      picture.pixels[y * picture.width + x] = 0;
  }
  return picture;
}

void Quit(test::SampleDesk& desk) {
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  desk.Finish();
}

// The notice of a trade that the file refused, on a desk of the folder.
test::XDesktop::Picture Refusal(test::SampleDesk& desk, const std::string& name) {
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"type", "BCP0631\tC\t2000\t\t02032026\t\trechazada\r"});
  const std::string notice = desk.Desktop().AwaitWindow(kNotBooked);
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  const test::XDesktop::Picture picture = desk.Desktop().Capture(notice);
  test::Keep_Picture(picture, name);
  desk.TypeInto(kNotBooked, {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kNotBooked); }));
  desk.TypeInto(kTicket, {"key", "Escape"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(desk);
  return picture;
}

// A trade refused on a full disk and one refused in a folder that may only be read: the notice
// says why, in the file's words, so that the two differ, where both read alike.
TEST(Refusals, ARefusedTradeNamesItsCause) {
  test::SampleDesk first;
  first.TypeInto(kMain, {"key", "F2"});
  first.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tprimera\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !first.HasWindow(kTicket); }));
  Quit(first);

  test::SampleDesk full(first, test::Uncreatable_Files("operaciones.dat-journal"));
  const test::XDesktop::Picture fullDisk = Refusal(full, "refused-full-disk");
  const test::OwnMount readOnly(first.Directory(), test::OwnMount::ReadOnly);
  test::SampleDesk unwritable(first, {});
  const test::XDesktop::Picture readOnlyFolder = Refusal(unwritable, "refused-read-only");
  EXPECT_NE(Without_Time(fullDisk), Without_Time(readOnlyFolder));
}

// The notice of a desk that has no file of trades, which it gives at F2.
test::XDesktop::Picture Unavailable(test::SampleDesk& desk, const std::string& name) {
  constexpr const char* kUnavailable = "Operaciones no disponibles";
  desk.TypeInto(kMain, {"key", "F2"});
  const std::string notice = desk.Desktop().AwaitWindow(kUnavailable);
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  const test::XDesktop::Picture picture = desk.Desktop().Capture(notice);
  test::Keep_Picture(picture, name);
  desk.TypeInto(kUnavailable, {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kUnavailable); }));
  EXPECT_FALSE(desk.HasWindow(kTicket));
  Quit(desk);
  return picture;
}

// A desk that cannot make its file of trades, on a full disk or in a folder that may only be read,
// says why at F2, so that the two notices differ. What the full disk left of the pair, the marker
// that carries its locks, keeps no later desk from making the file once there is room.
TEST(Refusals, AFileOfTradesThatCannotBeMadeNamesItsCause) {
  test::SampleDesk full(test::Uncreatable_Files("operaciones.dat"));
  const test::XDesktop::Picture fullDisk = Unavailable(full, "unavailable-full-disk");
  test::SampleDesk before;
  Quit(before);
  for (const char* file : {"operaciones.dat", "operaciones.idx"})
    fs::remove(before.Directory() / file);
  test::XDesktop::Picture readOnlyFolder;
  {
    const test::OwnMount readOnly(before.Directory(), test::OwnMount::ReadOnly);
    test::SampleDesk unwritable(before, {});
    readOnlyFolder = Unavailable(unwritable, "unavailable-read-only");
  }
  EXPECT_NE(Without_Time(fullDisk), Without_Time(readOnlyFolder));

  test::SampleDesk later(full, {});
  later.TypeInto(kMain, {"key", "F2"});
  later.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tcon lugar\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !later.HasWindow(kTicket); }));
  EXPECT_FALSE(later.HasWindow(kNotBooked));
  Quit(later);
}

// Two desks on one folder: the blotter open on the first shows the trade that the second books,
// without being opened again.
TEST(Blotter, AnOpenBlotterShowsATradeThatAnotherDeskBooks) {
  test::SampleDesk first;
  test::SampleDesk second(first, {});
  first.TypeInto(kMain, {"key", "alt+m", "l"});
  const std::string blotter = first.Desktop().AwaitWindow("Libro de operaciones");
  first.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  test::XDesktop::Picture empty;
  // Once it has been painted, it stays so.
  ASSERT_TRUE(test::Wait_Until([&] {
    const test::XDesktop::Picture before = first.Desktop().Capture(blotter);
    empty = first.Desktop().Capture(blotter);
    return !empty.pixels.empty() && before == empty;
  }));
  test::Keep_Picture(empty, "blotter-before");
  second.TypeInto(kMain, {"key", "F2"});
  second.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\tmesa dos\r"});
  ASSERT_TRUE(test::Wait_Until([&] { return !second.HasWindow(kTicket); }));
  test::XDesktop::Picture shown;
  EXPECT_TRUE(
      test::Wait_Until([&] { return (shown = first.Desktop().Capture(blotter)) != empty; }));
  test::Keep_Picture(shown, "blotter-after");
  Quit(second);
  first.TypeInto("Libro de operaciones", {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !first.HasWindow("Libro de operaciones"); }));
  Quit(first);
}

}  // namespace
}  // namespace kiv

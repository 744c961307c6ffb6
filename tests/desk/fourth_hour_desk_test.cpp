// A trade booked while other windows of the desk read its file, on a real desk.
#include <gmock/gmock.h>

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>

#include "desk/closing_job.h"
#include "desk/sample_desk.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/scratch.h"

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
  desk.TypeInto(kMain, {"key", "alt+m", "l"});
  test::Keep_Picture(Settled(desk, desk.Desktop().AwaitWindow(kBlotter)), "blotter-large-nominal");
  Activate_And_Type(desk, kBlotter, "Escape");
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kBlotter); }));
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

// A line of text on a picture: the columns of its first and last dark pixels.
struct InkedLine {
  int left;
  int right;
  int Width() const { return right - left + 1; }
};

bool Is_Dark(uint32_t pixel) {
  const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
  return red + green + blue < 3 * 128;
}

// From the top: each band of rows with dark pixels, between rows with none.
std::vector<InkedLine> Inked_Lines(const test::XDesktop::Picture& picture) {
  std::vector<InkedLine> lines;
  bool inLine = false;
  for (int y = 0; y < picture.height; ++y) {
    std::optional<InkedLine> row;
    for (int x = 0; x < picture.width; ++x) {
      if (!Is_Dark(picture.pixels[y * picture.width + x])) continue;
      if (!row) row = InkedLine{x, x};
      row->right = x;
    }
    if (row && inLine) {
      lines.back().left = std::min(lines.back().left, row->left);
      lines.back().right = std::max(lines.back().right, row->right);
    } else if (row) {
      lines.push_back(*row);
    }
    inLine = row.has_value();
  }
  return lines;
}

// The width in pixels that the text's dark pixels take in the desk's font, whose size is that in
// which the known text takes `knownWidth`: the faint edges that a font's measures count and the
// picture's dark pixels leave out are those of the known text.
int Text_Width(const std::string& text, const std::string& known, int knownWidth) {
  static int argc = 3;
  static const char* argv[] = {"medida", "-platform", "offscreen", nullptr};
  static QGuiApplication application(argc, const_cast<char**>(argv));
  const auto width = [](const QFont& font, const std::string& words) {
    return QFontMetrics(font).tightBoundingRect(QString::fromStdString(words)).width();
  };
  std::optional<QFont> closest;
  int missed = std::numeric_limits<int>::max();
  for (int size = 8; size <= 16; ++size) {
    QFont font("Liberation Sans");
    font.setPixelSize(size);
    if (const int miss = std::abs(width(font, known) - knownWidth); miss < missed) {
      closest = font;
      missed = miss;
    }
  }
  return width(*closest, text) + knownWidth - width(*closest, known);
}

// The longest that the desk's last errors said, as its trace gives them.
std::string Last_Error_Text(const fs::path& trace) {
  const std::string log = test::Read_File(trace);
  const std::regex said("\\[TEXTO_ULTIMO_ERROR\\] \\[ = \\]  \"([^\"]*)\"");
  std::string text;
  for (auto match = std::sregex_iterator(log.begin(), log.end(), said);
       match != std::sregex_iterator(); ++match) {
    if ((*match)[1].str().size() > text.size()) text = (*match)[1];
  }
  return text;
}

// Its refusal's box, which says why and is then closed, and the desk with it.
struct RefusalBox {
  const char* title;
  const char* known;  // the first line of the box
  size_t causeLine;   // counted from 0
  bool afterTicket;   // it comes once a trade is typed, and not at F2
};

// A refusal names the file's words in full: the time, the error's number, what failed, the file,
// the system's reason and, last, where the program met it, which a cut would leave half. The
// cause's line is as wide as the whole text in the font of the box's first line.
void Expect_Whole_Cause(test::SampleDesk& desk, const fs::path& trace, const RefusalBox& refusal,
                        const std::string& name) {
  desk.TypeInto(kMain, {"key", "F2"});
  if (refusal.afterTicket) {
    desk.TypeInto(kTicket, {"type", "BTP0933\tV\t1000\t\t02032026\t\trechazada\r"});
  }
  const std::string box = desk.Desktop().AwaitWindow(refusal.title);
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  // A box that has just been mapped may not have painted all its lines yet, as on a busy machine.
  std::vector<InkedLine> lines;
  EXPECT_TRUE(test::Wait_Until([&] {
    const test::XDesktop::Picture picture = desk.Desktop().Capture(box);
    lines = Inked_Lines(picture);
    if (lines.size() <= refusal.causeLine + 1) return false;
    test::Keep_Picture(picture, name);
    return true;
  }));
  std::string cause;
  EXPECT_TRUE(test::Wait_Until([&] { return !(cause = Last_Error_Text(trace)).empty(); }));
  ASSERT_GT(lines.size(), refusal.causeLine + 1);
  EXPECT_THAT(cause, testing::ContainsRegex("\\[operaciones, 902: [^]]+\\] [a-z]+\\([0-9]+\\)$"));
  // The box's hinted glyphs take a pixel or two more than the measure's, depending on the text, as
  // on the time of day that begins it; a cut of even its last character takes three or more off.
  const int whole = Text_Width(cause, refusal.known, lines[0].Width());
  EXPECT_GE(lines[refusal.causeLine].Width(), whole - 1) << cause;
  EXPECT_LE(lines[refusal.causeLine].Width(), whole + 3) << cause;

  desk.TypeInto(refusal.title, {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(refusal.title); }));
  if (desk.HasWindow(kTicket)) desk.TypeInto(kTicket, {"key", "Escape"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  Quit(desk);
}

// A file of trades that cannot be made on a full disk, and a trade refused in a folder that may
// only be read, whose causes run past a hundred characters.
TEST(Refusals, ARefusalBoxShowsTheWholeCause) {
  const test::TempDirectory traces;
  const auto traced = [&](std::vector<std::string> environment, const char* name) {
    environment.insert(environment.end(), {"QZLOG=1", "QZ_LOG_DETAIL=D", "QZFLUSH=1",
                                           "QZLOGFILE=" + (traces / name).string()});
    return environment;
  };
  test::SampleDesk full(traced(test::Uncreatable_Files("operaciones.dat"), "full.log"));
  Expect_Whole_Cause(full, traces / "full.log",
                     {"Operaciones no disponibles",
                      "No se pudo abrir ni crear el archivo de operaciones:", 1, false},
                     "whole-cause-unavailable");

  test::SampleDesk first;
  Book(first, "BTP0933\tV\t1000\t\t02032026\t\tprimera");
  Quit(first);
  const test::OwnMount readOnly(first.Directory(), test::OwnMount::ReadOnly);
  test::SampleDesk unwritable(first, traced({}, "read-only.log"));
  Expect_Whole_Cause(unwritable, traces / "read-only.log",
                     {"Operaci.*n no registrada", "No se pudo registrar la operación 2.", 2, true},
                     "whole-cause-not-booked");
}

// A file of trades that a desk with nine-digit nominals kept, whose fields lie elsewhere than this
// desk's: the desk does not open it and says so at F2, and the file is kept as it was for the desk
// that wrote it, where before the desk read each trade into the wrong fields.
TEST(OldTrades, AFileOfTradesLaidOutOtherwiseIsNotReadAndIsKeptAsItWas) {
  using namespace builder;
  const Items earlier{Int32("numero"),
                      Date("fecha"),
                      Text("bono", 8),
                      Text("lado", 1),
                      UnsignedDecimal("nominal", 9),
                      UnsignedDecimal("precio", 3, 3),
                      Decimal("tir", 3, 3),
                      UInt16("plazo"),
                      Text("cliente", 24),
                      Text("notas", 120)};
  test::SampleDesk first;
  Quit(first);
  for (const char* file : {"operaciones.dat", "operaciones.idx"})
    fs::remove(first.Directory() / file);
  ProgramBuilder writer("antes");
  const FileHandle kept = writer.KeyedFile("operaciones", earlier, Key("numero"));
  writer.Start([&](Code& code) {
    code.Open(kept);
    code.Write(kept, {1, DateValue("20270106"), "BTP0933", "C", 123456789, "99.5", "5.1", 7,
                      "QUEBEC", ""});
    code.Close(kept);
  });
  ASSERT_EQ(first.Folder().Run(writer).exitCode, 0);
  const std::string before = test::Read_File(first.Directory() / "operaciones.dat");

  const test::TempDirectory traces;
  test::SampleDesk later(first, {"QZLOG=1", "QZ_LOG_DETAIL=D", "QZFLUSH=1",
                                 "QZLOGFILE=" + (traces / "later.log").string()});
  later.TypeInto(kMain, {"key", "F2"});
  const std::string box = later.Desktop().AwaitWindow("Operaciones no disponibles");
  later.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  test::Keep_Picture(later.Desktop().Capture(box), "old-trades-refused");
  later.TypeInto("Operaciones no disponibles", {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !later.HasWindow("Operaciones no disponibles"); }));
  Quit(later);
  const std::string trace = test::Read_File(traces / "later.log");
  EXPECT_NE(trace.find("<operaciones>  con diferente longitud en el campo  nominal  (nueva= 12 , "
                       "antigua= 9)"),
            std::string::npos);
  EXPECT_EQ(test::Read_File(first.Directory() / "operaciones.dat"), before);
  // The box is Spanish, and so is what it quotes of the run-time.
  EXPECT_THAT(Last_Error_Text(traces / "later.log"),
              testing::HasSubstr("No se pudo abrir el archivo o su tabla [operaciones, "));

  ProgramBuilder reader("antes");
  const FileHandle trades = reader.KeyedFile("operaciones", earlier, Key("numero"));
  reader.Start([&](Code& code) {
    code.Open(trades);
    code.ForEachRecord(trades, [&] {
      code.Print(Join({trades["nominal"], " ", trades["cliente"]}));
    });
  });
  EXPECT_THAT(first.Folder().Run(reader).printed, testing::ElementsAre("123456789 QUEBEC"));
}

// The indented lines of the readme around the one that holds `words`, without their indent.
std::string Readme_Block(const std::string& words) {
  std::istringstream readme(test::Read_File(test::Source_Directory() / "README.md"));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("    ")) {
      block.push_back(line.substr(4));
      found = found || line.find(words) != std::string::npos;
    } else if (found) {
      break;
    } else {
      block.clear();
    }
  }
  std::string text;
  for (const std::string& line : block) text += line + '\n';
  return found ? text : "";
}

void Replace_All(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The board's prices, right of the middle and above the status line and the ticker.
test::XDesktop::Picture Prices(const test::XDesktop& desktop, const std::string& window) {
  return test::Part_Of(desktop.Capture(window), 0.8, 0.3, 1, 0.75);
}

// Done by the readme's words with a shell that is not bash, from a clone: the desk started by the
// launcher gets the prices of its feed, which ends with it, and the clone gets no files.
TEST(Readme, AnInstallationStartedAsTheReadmeSaysGetsPricesOutsideTheClone) {
  std::string script = Readme_Block("./runkiv mesa");
  ASSERT_FALSE(script.empty());
  const std::string port = std::to_string(test::Free_Port());
  Replace_All(script, "/usr/local/lib/kiv", test::System_Directory().string());
  Replace_All(script, "build/release/bin/", test::System_Directory().string() + "/");
  Replace_All(script, "47611", port);
  const test::TempDirectory home;
  const test::TempDirectory clone;
  const test::XDesktop desktop;
  test::Child session({.program = "/bin/dash",
                       .arguments = {"-eu", "-c", script},
                       .directory = clone.Path(),
                       .environment = {desktop.Setting(), "HOME=" + home.Path().string(),
                                       "QT_QPA_PLATFORM", "DDIR", "CLAVE_COTIZADOR"}});
  const std::string window = desktop.AwaitWindow(kMain);
  desktop.Run("xdotool", {"mousemove", "0", "0"});
  const test::XDesktop::Picture first = Prices(desktop, window);
  test::XDesktop::Picture moved;
  EXPECT_TRUE(test::Wait_Until([&] { return (moved = Prices(desktop, window)) != first; }));
  test::Keep_Picture(desktop.Capture(window), "readme-desk");
  EXPECT_NE(test::Process_With("DIRECCION_MESA=127.0.0.1:" + port), 0);

  desktop.Run("xdotool", {"key", "alt+m", "s"});
  desktop.Run("xdotool", {"windowactivate", "--sync", desktop.AwaitWindow("Terminar la mesa"),
                          "key", "alt+t"});
  const test::Outcome outcome = session.Finish();
  // The launcher's 1 says that it started kiv.
  EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
  EXPECT_TRUE(test::Wait_Until(
      [&] { return test::Process_With("DIRECCION_MESA=127.0.0.1:" + port) == 0; }));
  EXPECT_TRUE(fs::is_empty(clone.Path()));
  EXPECT_TRUE(fs::exists(home / "mesa/objetos/operaciones.dat"));
}

}  // namespace
}  // namespace kiv

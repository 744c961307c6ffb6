// The sample bond desk under an X server, used as a trader would use it.
#include <fmt/core.h>
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "platform/code_page.h"
#include "support/locations.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"
#include "support/workbooks/workbooks.h"

namespace kiv {
namespace {

// Types into the window with this title once it has the focus.
void Type_Into(const test::XDesktop& desktop, const std::string& title,
               std::vector<std::string> keys) {
  // xdotool sends keys to whichever window has the focus, so they wait until this window is the
  // active one; sent earlier, they would land in another. ASSERT_TRUE returns from the function it
  // stands in, which is why this one returns nothing.
  const std::string window = desktop.AwaitWindow(title);
  ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));
  desktop.Run("xdotool", std::move(keys));
}

// The end-of-day job's programs and report template, beside those of the installation.
void Add_End_Of_Day(const fs::path& installation) {
  for (const char* folder : {"cierre", "reportes"}) {
    fs::copy(test::System_Directory() / folder, installation / folder,
             fs::copy_options::recursive | fs::copy_options::skip_existing);
  }
}

std::string Pdf_Text(const fs::path& pdf) {
  // With -layout a row of the report stays one line of text, which the row patterns below rely on,
  // and - sends the text to standard output.
  return test::Run_Command({"pdftotext", {"-layout", pdf, "-"}}).output;
}

// Types two trades, exports the book to a workbook and closes the day, all under `locale` (settings
// such as "LC_ALL=es_ES"); the trades are to be found in the workbook and the closing report.
void Trade_Through_The_Day(test::Installation& installation, std::vector<std::string> locale) {
  // Declared before the running desk and so destroyed after it: the display outlives the program
  // that draws on it.
  const test::XDesktop desktop;
  const auto typeInto = [&](const std::string& title, std::vector<std::string> keys) {
    Type_Into(desktop, title, std::move(keys));
  };
  fs::copy(test::System_Directory() / "mesa", installation / "mesa");
  test::RunOptions options = test::Hidden_Export("libro.xls");
  // Drops any LC_ALL among the export settings, so that the one in `locale` is the only one.
  // `locale` is then copied, not moved, because the closing job needs it again.
  std::erase_if(options.environment, [](const std::string& s) { return s.starts_with("LC_ALL="); });
  options.environment.insert(options.environment.end(), locale.begin(), locale.end());
  options.environment.push_back(desktop.Setting());
  // It listens for a feed that never comes.
  options.environment.push_back(fmt::format("QZLPORT={}", test::Free_Port()));
  const auto desk = installation.Start("mesa", options);

  typeInto("Mesa de renta fija", {"key", "F2"});
  // Tabs step through the ticket's fields and the return accepts it. "Hid" is enough to pick
  // BHID-K, 02032026 has the day first and so is 2 March 2026, and the field between the date and
  // the fund is left empty. The yield is not typed: the 4.104 expected in G2 is the desk's own
  // figure.
  typeInto("Nueva operaci.*", {"type", "Hid\tV\t1500000\t97.5\t02032026\t\tfondo a\r"});
  // The second is bought at par on a coupon date, so it yields its coupon. The date is first
  // typed after the bond has matured, which the ticket refuses.
  typeInto("Mesa de renta fija", {"key", "F2"});
  // "Ban" picks BCP0631, and the empty field after it leaves the side at C, as D3 shows. The last
  // tab leaves the date with 1 January 2040 in it, which brings the refusal.
  typeInto("Nueva operaci.*", {"type", "Ban\t\t200\t100\t01012040\t"});
  // The ticket still has the focus, so these keys wait for no window. Home goes to the start of
  // the date, where the digits of 1 June 2026 take the place of the refused ones.
  desktop.Run("xdotool", {"key", "Home"});
  desktop.Run("xdotool", {"type", "01062026\t\tfondo b\r"});
  typeInto("Mesa de renta fija", {"key", "alt+i", "o"});
  // The save name was given as libro.xls, but the export appears as libro.xlsx.
  const fs::path workbook = installation / "libro.xlsx";
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(workbook); }));
  typeInto("Mesa de renta fija", {"key", "alt+m", "s"});
  typeInto("Terminar la mesa", {"key", "alt+t"});
  const test::RunResult result = desk->Finish();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_THAT(result.loggedErrors, testing::IsEmpty());

  EXPECT_THAT(test::Read_Workbook(workbook),
              testing::IsSupersetOf(test::SheetFacts{{"A2", "n 1"},
                                                     {"B2", "d 2026-03-02 00:00:00"},
                                                     {"C2", "s BHID-K"},
                                                     {"D2", "s V"},
                                                     {"E2", "n 1500000"},
                                                     {"F2", "n 97.5"},
                                                     {"G2", "n 4.104"},
                                                     {"H2", "s FONDO A"},
                                                     {"A3", "n 2"},
                                                     {"B3", "d 2026-06-01 00:00:00"},
                                                     {"C3", "s BCP0631"},
                                                     {"D3", "s C"},
                                                     {"G3", "n 5.25"}}));

  // The spreadsheet program reads it as well, and shows it as the desk does.
  EXPECT_THAT(test::Read_File(test::Convert_Workbook(workbook, "csv")),
              testing::HasSubstr("\n1,02/03/2026,BHID-K,V,\"1,500,000\",97.500,4.104,FONDO A\n"));

  // The job runs in the same installation once the desk has ended, and so reports the trades typed
  // above.
  Add_End_Of_Day(installation.Directory());
  const test::RunResult closing =
      installation.Start("cierre", {.environment = std::move(locale)})->Finish();
  EXPECT_EQ(closing.exitCode, 0) << closing.errors;
  EXPECT_THAT(closing.loggedErrors, testing::IsEmpty());
  const std::string report =
      Pdf_Text(installation / "../datos/hoy/reportes/exportaciones/cierre.pdf");
  EXPECT_THAT(report, testing::ContainsRegex(
                          "1 +02/03/2026 +BHID-K +V +1,500,000 +97.500 +4.104 +FONDO A"));
  EXPECT_THAT(report,
              testing::ContainsRegex("2 +01/06/2026 +BCP0631 +C +200 +100.000 +5.250 +FONDO B"));
}

TEST(BondDesk, ATradeThatIsTypedIsPricedAndReachesTheWorkbookAndTheClosingReport) {
  test::Installation installation;
  Trade_Through_The_Day(installation, {"LC_ALL=C.UTF-8"});
}

// Prices are still typed, stored and shown with a point.
TEST(BondDesk, KeepsItsFiguresUnderADecimalCommaLocale) {
  test::Installation installation;
  // LOCPATH makes the C library look for locales in the installation, where localedef compiles one
  // under the very name that LC_ALL asks for. The machine itself needs no compiled Spanish locale.
  const std::vector<std::string> spanish = {"LOCPATH=" + installation.Directory().string(),
                                            "LC_ALL=es_ES.UTF-8"};
  test::Run_Command({.program = "/usr/bin/localedef",
                     .arguments = {"-i", "es_ES", "-f", "UTF-8", installation / "es_ES.UTF-8"}});
  // A locale that is not found leaves a program with the C locale and its point, and the test
  // would then pass without having tried a comma.
  ASSERT_EQ(
      test::Run_Command(
          {.program = "/usr/bin/locale", .arguments = {"decimal_point"}, .environment = spanish})
          .output,
      ",\n");
  Trade_Through_The_Day(installation, spanish);
}

std::string Log_Of(const fs::path& file) { return To_Utf8(test::Read_File(file)); }

// The quotes that the feed has logged, by bond.
std::multimap<std::string, double> Logged_Quotes(const fs::path& log) {
  std::multimap<std::string, double> quotes;
  for (const std::string& line : test::Printed_Lines(Log_Of(log))) {
    std::istringstream words(line);
    std::string bond;
    double price = 0;
    // A line counts when its second word reads as a number: "BHID-K 97.5" gives a quote, while "La
    // mesa ha terminado." stops at "mesa" and is passed over.
    if (words >> bond >> price) quotes.emplace(bond, price);
  }
  return quotes;
}

bool Is_Running_With(const std::string& argument) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    // Each argument in cmdline ends with a null byte. An entry of /proc that is no process, or
    // whose process has just gone, does not open and gives no words.
    std::ifstream commandLine(entry.path() / "cmdline");
    for (std::string word; std::getline(commandLine, word, '\0');) {
      if (word == argument) return true;
    }
  }
  return false;
}

// What `make run` does with a display: the feed starts beside the desk and ends with it. A ticket
// offers the price that the feed sent last.
TEST(BondDesk, TakesItsPricesFromTheFeedThatStartsBesideIt) {
  test::Installation installation;
  for (const char* program : {"mesa", "cotizador"}) {
    fs::copy(test::System_Directory() / program, installation / program);
  }
  const test::XDesktop desktop;
  const std::string port = std::to_string(test::Free_Port());
  std::vector<std::string> environment = test::Hidden_Export("libro.xls").environment;
  environment.insert(environment.end(),
                     {desktop.Setting(), "PUERTO_MESA=" + port,
                      "DDIR=" + installation.Directory().string(), "QT_QPA_PLATFORM"});
  test::Child session({.program = test::Source_Directory() / "tools/run-sample",
                       .arguments = {installation.Directory()},
                       .environment = environment});
  const fs::path feedLog = installation / "cotizador.log";
  // Waits for the bond's first quote, so that the ticket has a price to offer when it opens.
  ASSERT_TRUE(test::Wait_Until([&] { return Logged_Quotes(feedLog).contains("BHID-K"); }))
      << session.Errors() << Log_Of(feedLog);

  Type_Into(desktop, "Mesa de renta fija", {"key", "F2"});
  // The two tabs after the amount leave the price empty, where the other tests type 97.5; the
  // ticket must fill it from the feed.
  Type_Into(desktop, "Nueva operaci.*", {"type", "Hid\tV\t1500000\t\t02032026\t\tfondo a\r"});
  Type_Into(desktop, "Mesa de renta fija", {"key", "alt+i", "o"});
  const fs::path workbook = installation / "libro.xlsx";
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(workbook); }));
  Type_Into(desktop, "Mesa de renta fija", {"key", "alt+m", "s"});
  Type_Into(desktop, "Terminar la mesa", {"key", "alt+t"});
  const test::Outcome outcome = session.Finish();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  // The feed may end a little after the session, hence the wait. The port was chosen for this
  // test, so the whole argument tells its feed from others.
  EXPECT_TRUE(
      test::Wait_Until([&] { return !Is_Running_With("DIRECCION_MESA=127.0.0.1:" + port); }));
  EXPECT_THAT(test::Printed_Lines(Log_Of(feedLog)), testing::Contains("La mesa ha terminado."));
  for (const char* log : {"qz.log", "cotizador.log"}) {
    EXPECT_THAT(test::Logged_Errors(Log_Of(installation / log)), testing::IsEmpty()) << log;
  }

  const test::SheetFacts sheet = test::Read_Workbook(workbook);
  // These two assertions guard what follows: at would throw on a missing cell and stod on a text.
  // "n 97.5" without its first two characters is 97.5.
  ASSERT_TRUE(sheet.contains("F2"));
  ASSERT_THAT(sheet.at("F2"), testing::StartsWith("n "));
  const double price = std::stod(sheet.at("F2").substr(2));
  std::vector<double> sent;
  const auto quotes = Logged_Quotes(feedLog);
  const auto [first, last] = quotes.equal_range("BHID-K");
  for (auto quote = first; quote != last; ++quote) sent.push_back(quote->second);
  // The feed may go on quoting after the ticket is filled, so a match with one of its prices is
  // enough. The margin is half a unit of the third decimal.
  EXPECT_THAT(sent, testing::Contains(testing::DoubleNear(price, 0.0005)));
}

TEST(BondDesk, WithoutADisplayItsEndOfDayJobWritesTheReport) {
  test::Installation installation;
  Add_End_Of_Day(installation.Directory());
  // The directory goes through the test's own environment, since the command below is given no
  // settings.
  test::Set_Variable("DDIR", installation.Directory().native());
  const test::Outcome outcome = test::Run_Command(
      {test::Source_Directory() / "tools/run-sample", {installation.Directory()}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  const fs::path report = installation / "../datos/hoy/reportes/exportaciones/cierre.pdf";
  EXPECT_THAT(Pdf_Text(report), testing::HasSubstr("99.350"));
}

}  // namespace
}  // namespace kiv

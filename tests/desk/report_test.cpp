// The desk's reports, as its trader reads them.
#include <gmock/gmock.h>

#include "desk/sample_desk.h"
#include "support/locations.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";

// The sample's installation holds no report templates.
TEST(Reports, AClosingReportThatCannotBeMadeTellsTheTraderWhy) {
  test::SampleDesk desk;
  desk.TypeInto(kMain, {"key", "alt+i", "c"});
  const std::string notice = desk.Desktop().AwaitWindow("Cierre del día");
  test::Keep_Picture(desk.Desktop().Capture(notice), "closing-report-not-made");
  desk.TypeInto("Cierre del día", {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow("Cierre del día"); }));
  EXPECT_TRUE(desk.HasWindow(kMain));
}

// Falls carry their sign against their figures, and the figures of a large trade stay apart.
TEST(Reports, TheClosingReportShowsFallsWithTheirSignAndKeepsItsColumnsApart) {
  test::SampleDesk desk;
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto("Nueva operaci.*", {"type", "BTP0933\tV\t1000000\t103.615\t02032026\t\tfondo\r"});
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  desk.Finish();

  for (const char* folder : {"cierre", "reportes"}) {
    fs::copy(test::System_Directory() / folder, desk.Directory() / folder,
             fs::copy_options::recursive);
  }
  const test::Outcome closing =
      test::Run_Command({.program = desk.Directory() / "kiv",
                         .arguments = {"cierre"},
                         .directory = desk.Directory(),
                         .environment = {"DDIR=" + desk.Directory().string()}});
  ASSERT_EQ(closing.exitCode, 0) << closing.errors;
  const fs::path pdf = desk.Directory() / "../datos/hoy/reportes/exportaciones/cierre.pdf";
  if (const char* folder = std::getenv("KIV_SCREENSHOTS")) {
    test::Run_Command(
        {"pdftoppm", {"-png", "-r", "70", "-singlefile", pdf, fs::path(folder) / "cierre"}});
  }
  const std::string report = test::Run_Command({"pdftotext", {"-layout", pdf, "-"}}).output;
  // BHID-K and BTP0933 fall by the day's moves of the end-of-day job.
  EXPECT_THAT(report, testing::ContainsRegex("BHID-K .* -0\\.085 "));
  EXPECT_THAT(report, testing::ContainsRegex("BTP0933 .* -0\\.220 "));
  EXPECT_THAT(report, testing::Not(testing::HasSubstr("- 0.")));
  EXPECT_THAT(report, testing::ContainsRegex("1,000,000   +103\\.615"));
}

}  // namespace
}  // namespace kiv

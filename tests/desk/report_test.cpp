// The desk's reports, as its trader reads them.
#include <gmock/gmock.h>

#include "desk/closing_job.h"
#include "desk/sample_desk.h"
#include "support/locations.h"
#include "support/scratch.h"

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

  test::Add_Closing_Job(desk.Directory());
  const test::Outcome closing = test::Run_Closing_Job(desk.Directory());
  ASSERT_EQ(closing.exitCode, 0) << closing.errors;
  // Its data folder went with the run that used it, as docs/reports.md says.
  const fs::path reports = desk.Directory() / "../datos/hoy/reportes";
  for (const fs::directory_entry& entry : fs::directory_iterator(reports)) {
    EXPECT_THAT(entry.path().filename().string(), testing::Not(testing::StartsWith("cierre_")))
        << testing::PrintToString(std::vector(fs::directory_iterator(entry), {}));
  }
  const fs::path pdf = reports / "exportaciones/cierre.pdf";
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

struct UnwritableFolder {
  const char* folder;  // under the installation, made read-only
  const char* reason;  // what make run shows of the log
};

// Without a display `make run` runs the end-of-day job, whose report goes under ../datos. The job
// fails whether its data folder cannot be made or its generator cannot write the report.
TEST(Reports, AClosingJobThatCannotWriteItsReportEndsWithAnErrorThatSaysWhy) {
  for (const auto& [folder, reason] : {
           UnwritableFolder{"../datos",
                            "datos.hoy.reportes.cierre_p[0-9]+-[0-9a-f]+ .*"
                            "(could not be created|no se pudo crear)"},
           UnwritableFolder{"../datos/hoy/reportes/exportaciones",
                            "(Error generating report named|Error al generar el reporte) 'cierre'"},
       }) {
    SCOPED_TRACE(folder);
    test::Installation installation;
    test::Add_Closing_Job(installation.Directory());
    fs::create_directories(installation / folder);
    const test::OwnMount data(installation / folder, test::OwnMount::ReadOnly);
    const test::Outcome job = test::Run_Closing_Job(installation.Directory());
    EXPECT_NE(job.exitCode, 0) << job.errors;
    const test::Outcome run = test::Run_Command(
        {.program = test::Source_Directory() / "tools/run-sample",
         .arguments = {installation.Directory()},
         .environment = {"DISPLAY", "DDIR=" + installation.Directory().string()}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.errors, testing::HasSubstr("end-of-day job failed"));
    EXPECT_THAT(run.errors, testing::ContainsRegex(reason));
    EXPECT_THAT(run.errors, testing::Not(testing::HasSubstr("realpath")));
  }
}

}  // namespace
}  // namespace kiv

// The desk's end-of-day job as a batch run: started from a terminal or by a schedule that mails
// what it writes, it says on its standard error why it failed, and it is done only once its report
// is on the disk.
#include <gmock/gmock.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "builder/file_statements.h"
#include "desk/closing_job.h"
#include "platform/file.h"

#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/programs/run.h"
#include "support/scratch.h"

namespace kiv {
namespace {

// An installation with the job and the report's template.
class ClosingJob {
 public:
  ClosingJob() { test::Add_Closing_Job(installation_.Directory()); }

  const test::Installation& Installation() const { return installation_; }
  fs::path Pdf() const { return installation_ / "../datos/hoy/reportes/exportaciones/cierre.pdf"; }
  std::string Log() const { return Read_Whole_File(installation_ / "qz.log").value_or(""); }

  test::Outcome Run(std::vector<std::string> environment = {},
                    std::vector<std::string> arguments = {}) const {
    return test::Run_Closing_Job(installation_.Directory(), std::move(environment),
                                 std::move(arguments));
  }

 private:
  test::Installation installation_;
};

size_t Count_Of(std::string_view text, std::string_view piece) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(piece, at)) != text.npos; ++at) ++count;
  return count;
}

std::string Without_Accents(std::string text) {
  for (const auto& [accented, plain] :
       {std::pair{"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}}) {
    for (size_t at; (at = text.find(accented)) != text.npos;) text.replace(at, 2, plain);
  }
  return text;
}

// Each row's current yield is the coupon over the closing price, rounded to two decimals as a
// reader computes it: 5.25 over 101.365 is 5.18, where cutting it gives 5.17.
TEST(ClosingJob, RoundsEachBondsCurrentYield) {
  const ClosingJob job;
  const test::Outcome run = job.Run();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string report = test::Run_Command({"pdftotext", {"-layout", job.Pdf(), "-"}}).output;
  // Code, name, maturity, coupon, previous, close, change, yield.
  static const std::regex kRow(
      R"((\S+) .* (\d+\.\d\d) +\d+\.\d{3} +(\d+\.\d{3}) +-?\d+\.\d{3} +(\d+\.\d\d))");
  int rows = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::smatch row;
    if (!std::regex_search(line, row, kRow)) continue;
    ++rows;
    const double exact = std::stod(row[2]) * 100 / std::stod(row[3]);
    EXPECT_EQ(row[4].str(), fmt::format("{:.2f}", std::round(exact * 100) / 100)) << line;
  }
  EXPECT_EQ(rows, 5) << report;
}

struct FailedJob {
  const char* name;
  std::vector<std::string> environment;
  const char* cause;  // a regular expression for what its standard error and its log say
};

// A job whose report cannot be made, or does not reach the disk, fails, and says why where it was
// run, as its log does. Without QZLOG nothing else is traced.
TEST(ClosingJob, AJobWhoseReportIsNotOnTheDiskFailsAndSaysWhyOnStandardError) {
  for (const FailedJob& failure : {
           // The report's data folder, under ../datos, cannot be made.
           FailedJob{"read-only data",
                     {},
                     "datos.hoy.reportes.cierre_p[0-9]+-[0-9a-f]+.*"
                     "(could not be created|no se pudo crear)"},
           // The generator cannot make the PDF.
           FailedJob{"full disk", test::Uncreatable_Files("exportaciones"),
                     "cierre\\.pdf.*(No space left on device|disco esta lleno)"},
           // The PDF is written, but never reaches the disk.
           FailedJob{"unsynced report", test::Unsyncable_Files("cierre.pdf"),
                     "cierre\\.pdf.*Input/output error"},
           // Nor does the description of the report in its data folder, written through a temporary
           // file.
           FailedJob{"unsynced description", test::Unsyncable_Files("cierre_p"),
                     "cierre\\.xml.*Input/output error"},
       }) {
    SCOPED_TRACE(failure.name);
    const ClosingJob job;
    const fs::path folder = job.Installation() / "../datos";
    std::optional<test::OwnMount> data;
    if (failure.environment.empty()) {
      fs::create_directories(folder);
      data.emplace(folder, test::OwnMount::ReadOnly);
    }
    const test::Outcome run = job.Run(failure.environment);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(Without_Accents(run.errors), testing::ContainsRegex(failure.cause));
    EXPECT_THAT(Without_Accents(run.errors), testing::ContainsRegex("(^|\n)cierre: "));
    EXPECT_THAT(Without_Accents(job.Log()), testing::ContainsRegex(failure.cause));
  }
}

// A job that ends well writes nothing on its standard error, and its PDF has reached the disk.
TEST(ClosingJob, AJobThatEndsWellSaysNothingAndSyncsItsReport) {
  const ClosingJob job;
  const fs::path unsynced = job.Installation() / "unsynced.txt";
  const test::Outcome run = job.Run(test::Unsynced_Data("cierre.pdf", unsynced));
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  ASSERT_TRUE(fs::exists(job.Pdf()));
  EXPECT_EQ(test::Empty_Unsynced_Files(unsynced), 0);
  EXPECT_GT(fs::file_size(job.Pdf()), 0);
}

// A log in a folder that is not there, as on a share that has not shown it yet: the program runs
// without it, and says once, with why.
TEST(ClosingJob, AProgramWithoutItsLogSaysSoOnceAndWhy) {
  const ClosingJob job;
  const fs::path log = job.Installation() / "registros/qz.log";
  const test::Outcome run = job.Run({}, {"QZLOG=1", "QZLOGFILE=" + log.string()});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_THAT(run.errors,
              testing::ContainsRegex("^kiv: .*" + log.string() + ".*No such file or directory"));
  EXPECT_EQ(std::ranges::count(run.errors, '\n'), 1) << run.errors;
}

// The report generator, run with its log in a place where no file can be made.
TEST(ClosingJob, AGeneratorWithoutItsLogSaysSoOnceAndWhy) {
  const test::TempDirectory folder;
  fs::create_directories(folder.Path() / "datos/x.log");
  const test::Outcome run =
      test::Run_Command({.program = test::System_Directory() / "repgen",
                         .arguments = {fmt::format(
                             "SYS_PATH={}/;LANG=1;LOG=1;NAME=x;PATH={}/datos;DIRECTIVE=ARCHIVO_PDF",
                             folder.Path().string(), folder.Path().string())}});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_THAT(run.errors, testing::ContainsRegex("(^|\n)repgen: no log: .*x\\.log could not be "
                                                 "opened: "));
  EXPECT_EQ(Count_Of(run.errors, "no log"), 1) << run.errors;
}

// A record that a keyed file refuses because the disk is full says so, as when its journal cannot
// be made, which the engine reads as a file that it cannot open and numbers as any failure of the
// disk; a desk's refused trade shows that text.
TEST(KeyedFiles, ARecordRefusedOnAFullDiskSaysThatTheDiskIsFull) {
  test::Installation installation;
  const auto account = [](builder::ProgramBuilder& program, int number) {
    const builder::FileHandle file =
        program.KeyedFile("cuentas", {builder::Decimal("numero", 9), builder::Text("nota", 40)},
                          builder::Key("numero"));
    program.Start([&](builder::Code& code) {
      code.Open(file);
      code.Write(file, {number, "cuenta"});
      code.Print("escrito");
    });
  };
  builder::ProgramBuilder maker("hacer");
  account(maker, 1);
  ASSERT_THAT(installation.Run(maker).printed, testing::Contains("escrito"));
  builder::ProgramBuilder writer("escribir");
  account(writer, 2);
  const test::RunResult result =
      installation.Run(writer, {.environment = test::Uncreatable_Files("cuentas.dat-journal")});
  EXPECT_THAT(result.printed, testing::Not(testing::Contains("escrito")));
  EXPECT_THAT(result.loggedErrors,
              testing::Contains(testing::HasSubstr("cuentas, 902: No space left on device")))
      << result.log;
}

// A keyed file that cannot be made in a folder that may only be read says why.
TEST(KeyedFiles, AFileThatCannotBeMadeSaysWhy) {
  test::Installation installation;
  fs::create_directories(installation / "datos");
  const test::OwnMount data(installation / "datos", test::OwnMount::ReadOnly);
  builder::ProgramBuilder program("abrir");
  const builder::FileHandle file =
      program.KeyedFile("datos/cuentas", {builder::Decimal("numero", 9)}, builder::Key("numero"));
  program.Start([&](builder::Code& code) {
    code.Open(file);
    code.Print("abierto");
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_THAT(result.printed, testing::Not(testing::Contains("abierto")));
  EXPECT_THAT(result.loggedErrors,
              testing::Contains(testing::HasSubstr("cuentas, 12: Read-only file system")))
      << result.log;
}

}  // namespace
}  // namespace kiv

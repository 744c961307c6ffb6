// The rebuild that a read starts when it meets a damaged keyed file: it carries every record over,
// or it changes nothing, keeps the file as it was found and fails the read.
#include <gmock/gmock.h>

#include <regex>

#include "builder/file_statements.h"
#include "faults/walks/damage.h"
#include "support/calls/calls.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr int kRecords = 20000;
constexpr const char* kRebuilding = "Rebuilding file  <cuentas>";
constexpr const char* kDamaged = "Keyed file cuentas, (rebuild) cuentas.dat is damaged";

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
}

class Rebuilds : public testing::Test {
 protected:
  Rebuilds() {
    const FileHandle file = Declare(filler);
    const Expr number = filler.Variable(Int32("numero"));
    filler.Start([&](Code& code) {
      code.Open(file);
      code.For(number, 1, kRecords, [&] { code.Write(file, {number, "nota"}); });
      code.Print("lleno");
    });
    const FileHandle walked = Declare(counter);
    const Expr count = counter.Variable(Int32("cuenta"));
    counter.Start([&](Code& code) {
      code.Open(walked);
      code.ForEachRecord(walked, [&] { code.Increment(count); });
      code.Print(count);
    });
  }

  void Fill() { ASSERT_THAT(installation.Run(filler).printed, ElementsAre("lleno")); }

  // The copies of the data file that rebuilds kept aside.
  std::vector<fs::path> KeptCopies() const {
    static const std::regex kCopyName(R"(cuentas\.dat\.damaged-\d{8}-\d{6}(-\d+)?)");
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(installation.Directory())) {
      if (std::regex_match(entry.path().filename().string(), kCopyName))
        copies.push_back(entry.path());
    }
    return copies;
  }

  test::Installation installation;
  ProgramBuilder filler{"llenar"};
  ProgramBuilder counter{"contar"};
};

// Damage that a rebuild mends without losing a record: the index file is lost or spoilt.
TEST_F(Rebuilds, AFileWhoseRecordsAreSoundIsRebuiltWithAllOfThem) {
  for (const bool removed : {true, false}) {
    Fill();
    if (removed) {
      fs::remove(installation / "cuentas.idx");
    } else {
      test::Write_File(installation / "cuentas.idx", "");
    }
    const test::RunResult mended = installation.Run(counter);
    EXPECT_EQ(mended.exitCode, 0) << mended.log;
    EXPECT_THAT(mended.printed, ElementsAre(std::to_string(kRecords))) << removed;
    EXPECT_THAT(mended.log, HasSubstr(kRebuilding));
    EXPECT_THAT(mended.log, Not(HasSubstr(kDamaged)));
    EXPECT_THAT(KeptCopies(), IsEmpty());

    const test::RunResult after = installation.Run(counter);
    EXPECT_THAT(after.printed, ElementsAre(std::to_string(kRecords)));
    EXPECT_THAT(after.log, Not(HasSubstr(kRebuilding)));
    fs::remove(installation / "cuentas.dat");
    fs::remove(installation / "cuentas.idx");
  }
}

// The first page of the records holds another page's bytes: a walk of the records reaches 2,735 of
// them, and the index names all 20,000.
TEST_F(Rebuilds, ARebuildThatCannotCarryEveryRecordOverChangesNothingAndFailsTheRead) {
  Fill();
  Misdirect_First_Record_Page(installation / "cuentas.dat");
  const std::string damaged = test::Read_File(installation / "cuentas.dat");

  ProgramBuilder program;
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  const Expr number = program.Variable(Int32("numero"));
  const Expr count = program.Variable(Int32("cuenta"));
  const test::RunResult walked = test::Expect_Calls(
      installation, program,
      {
          {Body([&](Code& code) {
             code.ForEachRecord(file, [&] { code.Increment(count); });
             code.Print(count);
           }),
           // The notice before the rebuild, then the read's error.
           Raises(522) + "|" + Raises(517)},
          {Builtin(Fn::Suma, {file["numero"], U8(0)}), Raises(517)},
          {Body([&](Code& code) {
             code.For(number, 1, kRecords, [&] { code.Read(file, file.Key().Equal({number})); });
           }),
           Raises(517)},
          {Body([&](Code& code) { Rebuild_Files(code, {file}); }), Raises(507)},
      });
  // Tracing is off, and the line is written all the same.
  EXPECT_THAT(walked.log, HasSubstr(kRebuilding));
  EXPECT_THAT(walked.log, HasSubstr(std::string(kDamaged) +
                                    ": 2735 of its 20000 records can be read, so it is left as it "
                                    "is; it is kept as cuentas.dat.damaged-"));
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
  EXPECT_TRUE(test::Read_File(installation / "cuentas.dat") == damaged);

  // Each later program finds the damage again, and the copy that holds those bytes already.
  const test::RunResult again = installation.Run(counter);
  EXPECT_NE(again.exitCode, 0);
  EXPECT_THAT(again.printed, IsEmpty());
  EXPECT_THAT(again.loggedErrors, Contains(HasSubstr("cuentas, ")));
  EXPECT_THAT(again.log, HasSubstr("it is kept as " + copies[0].filename().string()));
  EXPECT_THAT(KeptCopies(), ElementsAre(copies[0]));
  EXPECT_TRUE(test::Read_File(installation / "cuentas.dat") == damaged);
}

// The copy cannot be made, as on a full disk: the file is all that holds the records, and stays.
TEST_F(Rebuilds, ADamagedFileThatCannotBeKeptAsideIsLeftAsItIs) {
  Fill();
  Misdirect_First_Record_Page(installation / "cuentas.dat");
  const std::string damaged = test::Read_File(installation / "cuentas.dat");

  const test::RunResult full =
      installation.Run(counter, {.environment = test::Uncreatable_Files(".damaged-")});
  EXPECT_NE(full.exitCode, 0);
  EXPECT_THAT(full.printed, IsEmpty());
  EXPECT_THAT(full.loggedErrors, Contains(HasSubstr("cuentas, ")));
  EXPECT_THAT(full.log, HasSubstr("2735 of its 20000 records can be read, so it is left as it is; "
                                  "it could not be kept aside, error 112"));
  EXPECT_THAT(KeptCopies(), IsEmpty());
  EXPECT_TRUE(test::Read_File(installation / "cuentas.dat") == damaged);
}

}  // namespace
}  // namespace kiv::builder

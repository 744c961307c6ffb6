// The rebuild that a read starts when it meets a damaged keyed file: it carries every record over,
// or it changes nothing, keeps the file as it was found and fails the read.
#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <regex>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/walks/damage.h"
#include "support/damaged_files/damaged_files.h"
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

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
}

// The records that a rebuild's line says can be read of all 20,000.
std::optional<int> Readable_In(const std::string& log) {
  static const std::regex kLine(
      R"(Keyed file cuentas, \(rebuild\) cuentas\.dat is damaged: (\d+) of its 20000 records can be read)");
  std::smatch found;
  if (!std::regex_search(log, found, kLine)) return std::nullopt;
  return std::stoi(found[1]);
}

// A program that opens the file and reads it.
struct Reader {
  ProgramBuilder program{"leer"};
  FileHandle file = Declare(program);
  Expr number = program.Variable(Int32("numero"));
  Expr count = program.Variable(Int32("cuenta"));
};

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

  test::RunResult Run(const std::function<void(Reader&, Code&)>& read,
                      const test::RunOptions& options = {}) {
    Reader reader;
    reader.program.Start([&](Code& code) {
      code.Open(reader.file);
      read(reader, code);
    });
    return installation.Run(reader.program, options);
  }

  // The copies of the data file that rebuilds kept aside.
  std::vector<fs::path> KeptCopies() const {
    return test::Kept_Copies(installation.Directory(), "cuentas.dat");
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
    EXPECT_THAT(mended.log, Not(HasSubstr("is damaged")));
    EXPECT_THAT(KeptCopies(), IsEmpty());

    const test::RunResult after = installation.Run(counter);
    EXPECT_THAT(after.printed, ElementsAre(std::to_string(kRecords)));
    EXPECT_THAT(after.log, Not(HasSubstr(kRebuilding)));
    fs::remove(installation / "cuentas.dat");
    fs::remove(installation / "cuentas.idx");
  }
}

// The first page of the records holds another page's bytes, which its sum tells. Each read that
// meets it starts a rebuild, which finds that it cannot carry every record over: the read fails,
// the file stays as it is, and a copy of it is kept aside and named in the log, once.
TEST_F(Rebuilds, ADamagedFileThatARebuildCannotCarryOverWholeStaysAsItIsAndIsKeptAside) {
  Fill();
  Misdirect_First_Record_Page(installation / "cuentas.dat");
  const std::string damaged = test::Read_File(installation / "cuentas.dat");
  const auto expectUnchanged = [&](const std::string& what) {
    EXPECT_TRUE(test::Read_File(installation / "cuentas.dat") == damaged) << what;
    for (const fs::path& copy : KeptCopies()) EXPECT_TRUE(test::Read_File(copy) == damaged) << what;
  };

  const std::vector<std::pair<std::string, std::function<void(Reader&, Code&)>>> reads = {
      {"walk",
       [](Reader& reader, Code& code) {
         code.ForEachRecord(reader.file, [&] { code.Increment(reader.count); });
         code.Print(reader.count);
       }},
      {"sum",
       [](Reader& reader, Code& code) {
         code.Print(Builtin(Fn::Suma, {reader.file["numero"], U8(0)}));
       }},
      {"by key",
       [](Reader& reader, Code& code) {
         code.For(reader.number, 1, kRecords,
                  [&] { code.Read(reader.file, reader.file.Key().Equal({reader.number})); });
         code.Print("leidos");
       }},
  };
  for (const auto& [name, read] : reads) {
    const test::RunResult result = Run(read);
    EXPECT_NE(result.exitCode, 0) << name;
    EXPECT_THAT(result.printed, IsEmpty()) << name;
    EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("cuentas, "))) << name;
    EXPECT_THAT(result.log, HasSubstr(kRebuilding)) << name;
    EXPECT_TRUE(Readable_In(result.log)) << name << result.log;
    EXPECT_EQ(KeptCopies().size(), 1U) << name;
    expectUnchanged(name);
  }

  // Tracing is off, and the line is written all the same.
  const test::RunResult rebuilt = Run([](Reader& reader, Code& code) {
    Rebuild_Files(code, {reader.file});
    code.Print("reconstruido");
  });
  EXPECT_THAT(rebuilt.printed, IsEmpty());
  EXPECT_THAT(rebuilt.log, HasSubstr("The storage could not be opened or created [cuentas, 901]"));
  const std::optional<int> readable = Readable_In(rebuilt.log);
  ASSERT_TRUE(readable) << rebuilt.log;
  EXPECT_LT(*readable, kRecords);
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_THAT(rebuilt.log, HasSubstr("it is kept as " + copies[0].filename().string()));
  expectUnchanged("rebuilt");

  // The open without the index rebuilds, and finds the copy of these bytes kept already.
  fs::remove(installation / "cuentas.idx");
  const test::RunResult opened = installation.Run(counter);
  EXPECT_NE(opened.exitCode, 0);
  EXPECT_THAT(opened.printed, IsEmpty());
  EXPECT_THAT(opened.log, HasSubstr(kRebuilding));
  EXPECT_THAT(opened.log, HasSubstr("it is kept as " + copies[0].filename().string()));
  EXPECT_THAT(KeptCopies(), ElementsAre(copies[0]));
  expectUnchanged("opened");
}

// The copy cannot be made, as on a full disk: the file is all that holds the records, and stays.
TEST_F(Rebuilds, ADamagedFileThatCannotBeKeptAsideIsLeftAsItIs) {
  Fill();
  Misdirect_First_Record_Page(installation / "cuentas.dat");
  const std::string damaged = test::Read_File(installation / "cuentas.dat");

  const test::RunResult full = Run(
      [](Reader& reader, Code& code) {
        Rebuild_Files(code, {reader.file});
        code.Print("reconstruido");
      },
      {.environment = test::Uncreatable_Files(".damaged-")});
  EXPECT_THAT(full.printed, IsEmpty());
  EXPECT_THAT(full.log, HasSubstr("The storage could not be opened or created [cuentas, 901]"));
  EXPECT_TRUE(Readable_In(full.log)) << full.log;
  EXPECT_THAT(full.log, HasSubstr("records can be read, so it is left as it is; it could not be "
                                  "kept aside, error 112"));
  EXPECT_THAT(KeptCopies(), IsEmpty());
  EXPECT_TRUE(test::Read_File(installation / "cuentas.dat") == damaged);
}

}  // namespace
}  // namespace kiv::builder

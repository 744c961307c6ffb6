// Damage that a reader meets is always told: the line that says the file is damaged is written
// whenever it is met, also while another program keeps writing the pair or in a folder that
// cannot be written, and the file is kept aside where it can be, else the line says why not.
#include <gmock/gmock.h>

#include <functional>
#include <regex>
#include <string>
#include <utility>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/walks/damage.h"
#include "support/damaged_files/damaged_files.h"
#include "support/programs/run.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr int kRecords = 4000;

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
}

class DamageMet : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder());
    ProgramBuilder filler{"llenar"};
    Open_In_Data(filler, "numero", [](Code& code, const FileHandle& file, const Expr& number) {
      code.For(number, 1, kRecords, [&] { code.Write(file, {number, "nota"}); });
      code.Print("lleno");
    });
    ASSERT_THAT(installation.Run(filler).printed, Contains("lleno"));
    Damage_Records(Data());
  }

  // Reads every record, and prints how many it found.
  test::RunResult ReadAll() {
    ProgramBuilder program{"leer"};
    Open_In_Data(program, "cuenta", [](Code& code, const FileHandle& file, const Expr& count) {
      code.ForEachRecord(file, [&] { code.Increment(count); });
      code.Print(count);
    });
    return installation.Run(program);
  }

  // Has `program` open the pair in datos, with a variable of whole numbers of the given name, and
  // go on with `then`.
  static void Open_In_Data(ProgramBuilder& program, std::string variable,
                           const std::function<void(Code&, const FileHandle&, const Expr&)>& then) {
    const FileHandle file = Declare(program);
    const Expr counter = program.Variable(Int32(std::move(variable)));
    program.Start([&](Code& code) {
      Associate(code, file, "datos/cuentas");
      code.Open(file);
      then(code, file, counter);
    });
  }

  fs::path Folder() const { return installation / "datos"; }
  fs::path Data() const { return Folder() / "cuentas.dat"; }

  test::Installation installation;
};

const std::regex kDamageLine(
    R"(Keyed file datos/cuentas, \(\w+\) datos[\\/]cuentas\.dat is damaged: [^\n]*)");

TEST_F(DamageMet, InAFolderThatCannotBeWrittenIsToldWithWhyNoCopyIsKept) {
  const std::string damaged = test::Read_File(Data());
  test::RunResult read;
  {
    const test::OwnMount unwritable(Folder(), test::OwnMount::ReadOnly);
    read = ReadAll();
  }
  EXPECT_NE(read.exitCode, 0);
  std::smatch line;
  ASSERT_TRUE(std::regex_search(read.log, line, kDamageLine)) << read.log;
  EXPECT_THAT(line.str(), HasSubstr(": its folder cannot be written"));
  EXPECT_THAT(read.log, Not(HasSubstr("Rebuilt File - "))) << read.log;
  EXPECT_TRUE(test::Kept_Copies(Folder(), "cuentas.dat").empty());
  EXPECT_TRUE(test::Read_File(Data()) == damaged);
}

TEST_F(DamageMet, WhileAnotherProgramKeepsWritingThePairIsToldAndKeptAside) {
  ProgramBuilder writer{"escritor"};
  Open_In_Data(writer, "numero", [](Code& code, const FileHandle& written, const Expr& number) {
    code.Print("abierto");
    // The first record's page only, far from the damage.
    code.While(Builtin(Fn::ExisteArchivo, {"seguir"}) == 0, [&] {
      code.Increment(number);
      code.Read(written, written.Key().Equal({1}));
      code.Set(written["nota"], number);
      code.Rewrite(written);
    });
    code.Close(written);
  });
  const std::unique_ptr<test::RunningProgram> running = installation.Start(writer);
  ASSERT_TRUE(running->WaitForPrinted("abierto"));
  const test::RunResult read = ReadAll();
  test::Write_File(installation / "seguir", "");
  const test::RunResult writerResult = running->Finish();
  EXPECT_EQ(writerResult.exitCode, 0) << writerResult.log;

  EXPECT_NE(read.exitCode, 0);
  std::smatch line;
  ASSERT_TRUE(std::regex_search(read.log, line, kDamageLine)) << read.log;
  EXPECT_THAT(read.log, Not(HasSubstr("Rebuilt File - "))) << read.log;
  const std::vector<fs::path> copies = test::Kept_Copies(Folder(), "cuentas.dat");
  if (line.str().find("it could not be kept aside") == std::string::npos) {
    ASSERT_EQ(copies.size(), 1u) << line.str();
    EXPECT_THAT(line.str(), HasSubstr(copies[0].filename().string()));
  }
}

}  // namespace
}  // namespace kiv::builder

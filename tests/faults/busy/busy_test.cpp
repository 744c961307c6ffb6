// A keyed file that another process holds for longer than a call waits is the program's error, the
// same as a read's, and never passes for an empty file.
#include <gmock/gmock.h>

#include "db/busy/holder.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 8)}, Key("numero"));
}

Piece Of(const ViewHandle& view) { return Operands{U8(kViewMarker), view.Ref()}; }

// What the program asks of the file while it is held.
struct BusyQuestion {
  const char* name;
  std::function<void(Code&, const FileHandle&)> ask;
};

class BusyKeyedFile : public testing::TestWithParam<BusyQuestion> {};

TEST_P(BusyKeyedFile, IsTheProgramsReadErrorAndNoEmptyFile) {
  test::Installation installation;
  ProgramBuilder filler;
  const FileHandle filled = Declare(filler);
  filler.Start([&](Code& code) {
    code.Open(filled);
    for (const int number : {1, 2, 3}) code.Write(filled, {number, "nota"});
    code.Print("lleno");
  });
  ASSERT_THAT(installation.Run(filler).printed, testing::ElementsAre("lleno"));

  ProgramBuilder program;
  const FileHandle file = Declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, First());
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"seguir"}) == 0, [&] { code.Pause(Number("0.05")); });
    GetParam().ask(code, file);
    code.Print("respondido");
  });
  const std::unique_ptr<test::RunningProgram> running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("abierto"));
  test::Holder holder(installation / "cuentas.dat");
  test::Write_File(installation / "seguir", "");
  const test::RunResult result = running->Finish();
  holder.Release();
  EXPECT_EQ(holder.Finish(), 0);

  EXPECT_THAT(result.printed, testing::ElementsAre("abierto"));
  // The same error as a read that finds the file held: 517.
  EXPECT_THAT(result.log, HasSubstr("[Error:Reading or writing failed [cuentas"));
  EXPECT_NE(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, BusyKeyedFile,
    testing::Values(
        // The record in the program's buffer is only there when the file has records.
        BusyQuestion{"ReadOfTheCurrentRecord",
                     [](Code& code, const FileHandle& file) { code.Read(file, Current()); }},
        BusyQuestion{"PlaceOfTheRecord",
                     [](Code& code, const FileHandle& file) {
                       code.Print(Builtin(Fn::PosicionRegistro, {Of(file)}));
                     }}),
    [](const testing::TestParamInfo<BusyQuestion>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::builder

// The image of a persistent memory file on a failing disk: a close that did not save is told so.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr int kRecords = 300;
constexpr const char* kFolder = "persistentes_s";

// Programs over one persistent file of balances.
struct Balances {
  explicit Balances(std::string_view name) : program(std::string(name)) {
    file.Storage().attributes |= StorageDef::kPersistent;
  }

  ProgramBuilder program;
  FileHandle file = program.MemoryFile(
      "saldos", {Int32("cuenta"), Decimal("saldo", 12, 2), Text("titular", 30)}, Key("cuenta"));
  Expr account = program.Variable(Int32("cuenta_n"));
  Expr last = Builtin(Fn::TextoUltimoError, {});

  // Adds the accounts from..to, held by `holder`.
  void Add(Code& code, int from, int to, std::string_view holder) {
    code.For(account, from, to, [&] { code.Write(file, {account, account * 3, holder}); });
  }
  void Count(Code& code) {
    code.Set(account, 0);
    code.ForEachRecord(file, [&] { code.Set(account, account + 1); });
    code.Print(account);
  }
};

class ImageSaves : public testing::Test {
 protected:
  ImageSaves() {
    filling.program.Start([&](Code& code) {
      code.Open(filling.file);
      filling.Add(code, 1, kRecords, "primero");
      code.Close(filling.file);
    });
    counting.program.Start([&](Code& code) {
      code.Open(counting.file);
      counting.Count(code);
      code.Close(counting.file);
    });
  }

  fs::path Image() const { return installation / kFolder / "saldos"; }
  std::vector<std::string> Counted() { return installation.Run(counting.program).printed; }

  test::Installation installation;
  Balances filling{"llenar"};
  Balances counting{"contar"};
};

struct Failure {
  std::string_view name;
  std::vector<std::string> (*disk)();
  int error;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

const Failure kFailures[] = {
    {"FullDisk", [] { return test::Uncreatable_Files("persistentes_s/.kiv-"); }, 112},
    {"RenameFails", [] { return test::Unrenamable_Files("persistentes_s/.kiv-"); }, 1117},
    {"SyncFails", [] { return test::Unsyncable_Files("persistentes_s/.kiv-"); }, 1117},
};

class FailedSave : public ImageSaves, public testing::WithParamInterface<Failure> {};

// The close, or the program's end, that could not save is an error like any failed close; the
// earlier image stays whole.
TEST_P(FailedSave, IsTheClosesErrorAndLeavesTheEarlierImage) {
  const Failure& failure = GetParam();
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const std::string earlier = test::Read_File(Image());
  const std::string told = fmt::format("The file could not be closed [saldos, {}]", failure.error);
  const std::string logged = fmt::format(
      "Table saldos, (save) failed with error {}, the earlier image stays", failure.error);

  Balances branch("rama");
  branch.program.Start([&](Code& code) {
    code.Open(branch.file);
    branch.Add(code, kRecords + 1, kRecords + 5, "rama");
    code.Close(branch.file, [&] { code.Print(Join({"CLOSE FAILED: ", branch.last})); });
    code.Print("after");
  });
  const test::RunResult branched =
      installation.Run(branch.program, {.environment = failure.disk()});
  EXPECT_EQ(branched.exitCode, 0) << branched.log;
  EXPECT_THAT(branched.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "), HasSubstr(told)), "after"))
      << branched.log;
  EXPECT_THAT(branched.log, HasSubstr(logged));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // Without a branch the program stops there.
  Balances plain("llano");
  plain.program.Start([&](Code& code) {
    code.Open(plain.file);
    plain.Add(code, kRecords + 1, kRecords + 5, "llano");
    code.Close(plain.file);
    code.Print("after");
  });
  const test::RunResult stopped = installation.Run(plain.program, {.environment = failure.disk()});
  EXPECT_NE(stopped.exitCode, 0) << stopped.log;
  EXPECT_THAT(stopped.printed, Not(Contains("after")));
  EXPECT_THAT(stopped.log, HasSubstr("[Error:" + told));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // The program's end saves what it left open, and fails as the close would.
  Balances open("abierto");
  open.program.Start([&](Code& code) {
    code.Open(open.file);
    open.Add(code, kRecords + 1, kRecords + 5, "abierto");
    code.Print("added");
  });
  const test::RunResult ended = installation.Run(open.program, {.environment = failure.disk()});
  EXPECT_THAT(ended.printed, ElementsAre("added"));
  EXPECT_NE(ended.exitCode, 0) << ended.log;
  EXPECT_THAT(ended.log, HasSubstr("[Error:" + told));
  EXPECT_THAT(ended.log, HasSubstr(logged));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // Emptying a file saves it first: when that fails the records stay where they are.
  Balances erase("borrar");
  erase.program.Start([&](Code& code) {
    code.Open(erase.file);
    erase.Add(code, kRecords + 1, kRecords + 5, "borrar");
    Erase_File(code, erase.file, [&] { code.Print(Join({"ERASE FAILED: ", erase.last})); });
    erase.Count(code);
  });
  const test::RunResult erased = installation.Run(erase.program, {.environment = failure.disk()});
  EXPECT_THAT(erased.printed,
              ElementsAre(AllOf(HasSubstr("ERASE FAILED: "),
                                HasSubstr(fmt::format("[saldos, {}]", failure.error))),
                          std::to_string(kRecords + 5)))
      << erased.log;
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords)));
}

INSTANTIATE_TEST_SUITE_P(Disks, FailedSave, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The new image took the earlier one's place, but its folder did not reach the disk, and a power
// cut may bring the earlier one back: that is no success either.
TEST_F(ImageSaves, AFolderThatCannotBeSyncedFailsTheClose) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances branch("rama");
  branch.program.Start([&](Code& code) {
    code.Open(branch.file);
    branch.Add(code, kRecords + 1, kRecords + 5, "rama");
    code.Close(branch.file, [&] { code.Print(Join({"CLOSE FAILED: ", branch.last})); });
  });
  const test::RunResult result =
      installation.Run(branch.program, {.environment = test::Unsyncable_Folders(kFolder)});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 1117]"))))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("Table saldos, (save) failed with error 1117: the image is in "
                                    "place, but not its folder on the disk"));
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords + 5)));
}

}  // namespace
}  // namespace kiv::builder

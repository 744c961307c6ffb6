// Several users share a data folder through a share that does not carry locks between machines.
// The mark that a program leaves beside a file it holds must tell every other user's program that
// it holds it, whatever the umask of its user, and a mark that a program may not read is no sign
// that nobody holds the file.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr uid_t kOtherUser = 65534;
constexpr std::string_view kRefusal = "does not carry locks between them";
constexpr std::string_view kOtherMachine =
    "KIV HOLDER 1\nhost=otra-caja\nmachine=1234/5678\nprocess=77\nstarted=9\n";

FileHandle Declare_List(ProgramBuilder& program) {
  const FileHandle file =
      program.SequentialFile("lista", {Decimal("numero", 9), Text("texto", 20), Text("fin", 2)});
  file.Storage().terminator = '\n';
  return file;
}

// Changes the fifth line, and says whether it could.
void Change_Line(ProgramBuilder& program) {
  const FileHandle file = Declare_List(program);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(5));
    code.Set(file["texto"], "cambiada");
    code.Rewrite(file, {}, [&] { code.Print(Join({"no cambiada: ", last})); });
    code.Print("hecho");
    code.Close(file);
  });
}

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
}

class MarksOfUsers : public testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(installation.Directory());
    // Every user may reach the folder and write in it, and may write the file.
    for (fs::path folder = installation.Directory(); folder.has_relative_path();
         folder = folder.parent_path())
      fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(installation.Directory(), fs::perms::all, fs::perm_options::add);
    std::string lines;
    for (int number = 1; number <= 10; ++number)
      lines += fmt::format("{:10}{:20}\r\n", number, "linea");
    test::Write_File("lista", lines);
    fs::permissions("lista", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
  }

  // The keyed file "cuentas" with its first record, made by root.
  void Make_Accounts() {
    ProgramBuilder maker("hacer");
    const FileHandle made = Declare_Accounts(maker);
    maker.Start([&](Code& code) {
      code.Open(made);
      code.Write(made, {1, "primera"});
      code.Close(made);
    });
    ASSERT_EQ(installation.Run(maker).exitCode, 0);
  }

  // A program of the machine, run by `user` (root by default).
  std::unique_ptr<test::RunningProgram> Start(const ProgramBuilder& program, int machine,
                                              uid_t user = 0) {
    const fs::path locks = installation / fmt::format("locks-{}", machine);
    std::vector<std::string> environment = test::Locks_Seen_Only_By(locks);
    fs::permissions(locks, fs::perms::all, fs::perm_options::add);
    if (user != 0)
      environment = test::Joined(environment, test::Own_Folders(user, installation.Directory()));
    return installation.Start(program, {.environment = environment, .user = user});
  }

  std::vector<fs::path> Marks() const {
    std::vector<fs::path> marks;
    for (const auto& entry : fs::directory_iterator(installation.Directory())) {
      if (entry.path().filename().string().starts_with("lista.held-"))
        marks.push_back(entry.path());
    }
    return marks;
  }

  test::Installation installation;
};

// One user's program holds the file under umask 077 on one machine; another user's program of
// another machine is told who holds it, and changes nothing.
TEST_F(MarksOfUsers, AMarkMadeUnderAPrivateUmaskTellsEveryUserOfTheFolder) {
  ProgramBuilder holder("primero");
  const FileHandle held = Declare_List(holder);
  holder.Start([&](Code& code) {
    code.Open(held);
    code.Read(held, Numbered(3));
    code.Rewrite(held);  // its first change leaves its mark
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
    code.Close(held);
  });
  ProgramBuilder other("segundo");
  Change_Line(other);
  other.WriteTo(installation.Directory());

  const mode_t umaskBefore = umask(077);
  const auto first = Start(holder, 1);
  umask(umaskBefore);
  ASSERT_TRUE(first->WaitForPrinted("abierto")) << first->Log();
  const std::vector<fs::path> marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  struct stat mark {};
  ASSERT_EQ(stat(marks[0].c_str(), &mark), 0);

  const test::RunResult second = Start(other, 2, kOtherUser)->Finish();
  test::Write_File("sigue", "");
  EXPECT_EQ(first->Finish().exitCode, 0);

  EXPECT_EQ(mark.st_mode & (S_IRGRP | S_IROTH), S_IRGRP | S_IROTH) << std::oct << mark.st_mode;
  EXPECT_THAT(second.printed, ElementsAre(HasSubstr("no cambiada: "), "hecho")) << second.log;
  EXPECT_THAT(second.log, AllOf(HasSubstr(fmt::format("process {} on", first->Handle().Id())),
                                HasSubstr(kRefusal)));
  EXPECT_THAT(test::Read_File("lista"), Not(HasSubstr("cambiada")));
}

// A mark of another machine that this user may not read, as one left under umask 077 before marks
// took their modes, is taken for a live holder while it is fresh, and the line names it; one that
// nobody has refreshed for longer than a live holder lets pass is of a holder that has gone, but
// as nobody can tell that it is a mark, it is left where it is.
TEST_F(MarksOfUsers, AMarkThatAUserMayNotReadIsAHolderWhileItIsFresh) {
  struct Case {
    uid_t user;
    std::chrono::minutes age;
    std::string_view named;  // in the refusal; empty: no refusal
  };
  const fs::path mark = installation / "lista.held-0123456789abcdef";
  for (const Case& trial : {Case{0, std::chrono::minutes(0), "process 77 on the machine otra-caja"},
                            Case{kOtherUser, std::chrono::minutes(0), mark.native()},
                            Case{kOtherUser, std::chrono::minutes(10), ""}}) {
    SCOPED_TRACE(fmt::format("user {}, {} minutes old", trial.user, trial.age.count()));
    test::Write_File(mark, kOtherMachine);
    fs::permissions(mark, fs::perms::owner_read | fs::perms::owner_write);
    fs::last_write_time(mark, fs::file_time_type::clock::now() - trial.age);

    ProgramBuilder other(fmt::format("cambia{}", trial.age.count()));
    Change_Line(other);
    const test::RunResult changed = Start(other, 2, trial.user)->Finish();

    if (trial.named.empty()) {
      EXPECT_THAT(changed.printed, ElementsAre("hecho")) << changed.log;
      EXPECT_THAT(test::Read_File("lista"), HasSubstr("cambiada"));
      EXPECT_EQ(test::Read_File(mark), kOtherMachine);
    } else {
      EXPECT_THAT(changed.printed, ElementsAre(HasSubstr("no cambiada: "), "hecho")) << changed.log;
      EXPECT_THAT(changed.log, AllOf(HasSubstr(std::string(trial.named)), HasSubstr(kRefusal)));
      EXPECT_THAT(test::Read_File("lista"), Not(HasSubstr("cambiada")));
    }
  }
}

// The same holds for the mark beside a keyed file, which its open leaves: one made under umask 077
// by a live holder of another machine, and one that this user may not read, keep another user's
// program out of the file.
TEST_F(MarksOfUsers, AKeyedFilesMarkKeepsOutEveryUserWhateverItsModes) {
  ASSERT_NO_FATAL_FAILURE(Make_Accounts());
  for (const auto& entry : fs::directory_iterator(installation.Directory())) {
    if (entry.path().filename().string().starts_with("cuentas"))
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::group_write |
                                        fs::perms::others_read | fs::perms::others_write);
  }

  ProgramBuilder holder("primero");
  const FileHandle held = Declare_Accounts(holder);
  holder.Start([&](Code& code) {
    code.Open(held);
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
    code.Close(held);
  });
  ProgramBuilder other("segundo");
  const FileHandle written = Declare_Accounts(other);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  other.Start([&](Code& code) {
    code.Open(written, [&] { code.Print(Join({"no abierto: ", last})); });
    code.Write(written, {2, "segunda"});
    code.Print("escrito");
  });
  other.WriteTo(installation.Directory());

  // A live holder of machine 1, under umask 077.
  const mode_t umaskBefore = umask(077);
  const auto first = Start(holder, 1);
  umask(umaskBefore);
  ASSERT_TRUE(first->WaitForPrinted("abierto")) << first->Log();
  const test::RunResult refused = Start(other, 2, kOtherUser)->Finish();
  test::Write_File("sigue", "");
  EXPECT_EQ(first->Finish().exitCode, 0);
  EXPECT_THAT(refused.printed, Contains(HasSubstr("no abierto: "))) << refused.log;
  EXPECT_THAT(refused.printed, Not(Contains("escrito")));
  EXPECT_THAT(refused.log, AllOf(HasSubstr(fmt::format("process {} on", first->Handle().Id())),
                                 HasSubstr(kRefusal)));
  fs::remove("sigue");

  // A fresh mark of another machine that this user may not read.
  const fs::path mark = installation / "cuentas.dat.held-0123456789abcdef";
  test::Write_File(mark, kOtherMachine);
  fs::permissions(mark, fs::perms::owner_read | fs::perms::owner_write);
  const test::RunResult unread = Start(other, 2, kOtherUser)->Finish();
  EXPECT_THAT(unread.printed, Contains(HasSubstr("no abierto: "))) << unread.log;
  EXPECT_THAT(unread.printed, Not(Contains("escrito")));
  EXPECT_THAT(unread.log, AllOf(HasSubstr(mark.native()), HasSubstr(kRefusal)));
}

// A named pipe that one user leaves at the name of a keyed file's ".idx", which another user's
// program may read but not write, would stop that program at the open of the file for good.
TEST_F(MarksOfUsers, APipeAtAKeyedFilesIndexStopsNoProgramOfAnotherUser) {
  ASSERT_NO_FATAL_FAILURE(Make_Accounts());
  fs::permissions("cuentas.dat", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                     ~fs::perms::others_exec);
  fs::remove("cuentas.idx");
  ASSERT_EQ(mkfifo("cuentas.idx", 0644), 0);

  ProgramBuilder reader("leer");
  const FileHandle read = Declare_Accounts(reader);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  reader.Start([&](Code& code) {
    code.Open(read, [&] { code.Print(Join({"no abierto: ", last})); });
    code.Print("fin");
  });
  const test::RunResult result = Start(reader, 1, kOtherUser)->Finish(std::chrono::seconds(20));

  EXPECT_THAT(result.printed, ElementsAre(HasSubstr("no abierto: "), "fin")) << result.log;
  EXPECT_THAT(result.log, HasSubstr("cuentas.idx is not a file of its own"));
  struct stat status {};
  EXPECT_TRUE(lstat("cuentas.idx", &status) == 0 && S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace kiv::builder

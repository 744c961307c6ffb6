// What stands at the name of a file that kiv keeps beside a data file, or in an installation, and
// is refused, is told: the line names the file, what stands there and whose it is.
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include "builder/builtins.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// A socket that a program of another user listens on at the name.
void Make_Socket(const fs::path& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The initializer zeroes the rest of the address, which matters because the copy below adds no
  // null at the end of the name.
  sockaddr_un address{.sun_family = AF_UNIX};
  const std::string name = path.string();
  // Strictly less, so that at least one zero byte is left after the name.
  ASSERT_LT(name.size(), sizeof address.sun_path);
  name.copy(address.sun_path, name.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the name that bind made: the socket still stands in the
  // folder for the program to meet.
  close(listener);
}

class ToldRefusals : public testing::Test {
 protected:
  // The tests use bare names such as cuentas.idx, which resolve against the current folder, so it
  // has to be the installation's before any of them is touched.
  void SetUp() override { fs::current_path(installation.Directory()); }

  // New for each test, but shared by the cases that a test loops over, so each case first clears
  // what the one before left.
  test::Installation installation;
};

TEST_F(ToldRefusals, AnIndexThatIsNoFileOfItsOwnIsToldWithWhatStandsThere) {
  enum class Standing { Link, DanglingLink, Socket };
  const struct {
    const char* name;
    Standing standing;
    bool besideData;  // else the pair is made new
  } cases[] = {{"a link to a file of the user's", Standing::Link, false},
               {"a link that leads nowhere", Standing::DanglingLink, false},
               {"a socket", Standing::Socket, false},
               {"a link beside the data file", Standing::Link, true},
               {"a link that leads nowhere beside the data file", Standing::DanglingLink, true},
               {"a socket beside the data file", Standing::Socket, true}};
  for (const auto& [name, standing, besideData] : cases) {
    SCOPED_TRACE(name);
    ProgramBuilder program;
    const FileHandle file =
        program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
    const Expr last = Builtin(Fn::TextoUltimoError, {});
    program.Start([&](Code& code) {
      code.Open(file, [&] { code.Print(Join({"no abierto: ", last})); });
      code.Write(file, {1, "primera"});
      code.Print("hecho");
    });
    // Removing a link takes away the link and not its target, and a name where nothing stands is
    // no error, as in the first case.
    fs::remove("cuentas.idx");
    fs::remove("cuentas.dat");
    if (besideData) {
      // This run finds nothing in the way and makes the pair; with the index then removed, the
      // data file stands alone when the same program runs again.
      ASSERT_THAT(installation.Run(program).printed, Contains("hecho"));
      fs::remove("cuentas.idx");
    }
    test::Write_File("mio.txt", "lo que el usuario guarda");
    if (standing == Standing::Socket) {
      // A failed assertion inside the helper returns only from the helper; this wrapper ends the
      // test as well.
      ASSERT_NO_FATAL_FAILURE(Make_Socket(fs::absolute("cuentas.idx")));
    } else {
      // The target is relative to the link's own folder. Nothing here makes "ninguno", so that
      // link dangles.
      fs::create_symlink(standing == Standing::DanglingLink ? "ninguno" : "mio.txt", "cuentas.idx");
    }
    const std::string_view what = standing == Standing::Socket ? "a socket" : "a symbolic link";
    const test::RunResult result = installation.Run(program);

    EXPECT_THAT(result.printed, Contains(HasSubstr("no abierto: "))) << result.log;
    // The socket cases, for example, expect "cuentas.idx is not a file of its own: a socket of
    // user 0 (root)". The test makes these entries itself, so it has to run as root for the owner
    // to match.
    EXPECT_THAT(result.log, HasSubstr(fmt::format("cuentas.idx is not a file of its own: {} of "
                                                  "user 0 (root)",
                                                  what)))
        << result.log;
    // Had the program written through the link, the user's text would have changed.
    EXPECT_EQ(test::Read_File("mio.txt"), "lo que el usuario guarda");
  }
}

// The launcher asks a running program to end through TERMINAR in the system folder. A program
// that cannot watch it, as another user left something else there or it cannot be made, says so.
TEST_F(ToldRefusals, AStopFileThatCannotBeWatchedIsToldWithWhatStandsThere) {
  enum class Standing { Link, Pipe, Folder, Nothing };
  const struct {
    Standing standing;
    std::string_view told;
  } cases[] = {
      {Standing::Link, "TERMINAR is not a file of its own: a symbolic link of user 0 (root)"},
      {Standing::Pipe, "TERMINAR is not a file of its own: a named pipe of user 0 (root)"},
      {Standing::Folder, "TERMINAR is not a file of its own: a folder of user 0 (root)"},
      {Standing::Nothing,
       "TERMINAR cannot be opened or made (system error 112): nothing stands "
       "there, in a folder of user 0 (root)"},
  };
  test::Write_File("mio.txt", "lo que el usuario guarda");
  for (const auto& [standing, told] : cases) {
    SCOPED_TRACE(told);
    // It has to clear a folder as well as a link or a pipe, and does not follow the link to
    // mio.txt.
    fs::remove_all("TERMINAR");
    std::vector<std::string> environment;
    switch (standing) {
      case Standing::Link: fs::create_symlink("mio.txt", "TERMINAR"); break;
      case Standing::Pipe: ASSERT_EQ(mkfifo("TERMINAR", 0666), 0); break;
      case Standing::Folder: fs::create_directory("TERMINAR"); break;
      // The name stays empty here, and the environment alone makes the creation fail; the other
      // cases run with none.
      case Standing::Nothing: environment = test::Uncreatable_Files("TERMINAR"); break;
    }
    ProgramBuilder program;
    program.Start([&](Code& code) { code.Print("hecho"); });
    const test::RunResult result = installation.Run(program, {.environment = environment});

    // Being unable to watch the file is only logged: the program still runs to its end.
    EXPECT_THAT(result.printed, Contains("hecho")) << result.log;
    EXPECT_THAT(result.log, HasSubstr(told)) << result.log;
    EXPECT_THAT(result.log, HasSubstr("so this program does not end when the launcher asks"));
  }
  EXPECT_EQ(test::Read_File("mio.txt"), "lo que el usuario guarda");
}

}  // namespace
}  // namespace kiv::builder

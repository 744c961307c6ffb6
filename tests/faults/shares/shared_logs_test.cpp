// Another user who may write the folder of a log leaves a link at its name, to a file of this
// user's or to where none is yet, or a named pipe. No program appends its lines through it, makes
// a file where it leads, or waits on it; a log that an operator links in a folder of their own, or
// of which they own the link in a folder with the sticky bit, keeps working.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <csignal>
#include <functional>

#include "qz/base/log_file.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kOtherUser = 65534;
constexpr std::string_view kOwnBytes = "lo que el usuario guarda en su archivo\n";
// Long enough for a start on a loaded machine; a program that waits on a pipe waits for ever.
constexpr std::chrono::seconds kLimit{30};

struct Program {
  const char* name;
  // The log's folder under the trial's folder, and the log's name.
  fs::path folder;
  std::string log;
  // Runs it so that it writes its log, from the trial's folder.
  std::function<test::Outcome(const fs::path& root)> run;
  // What it says on standard error of a log that it has not opened; nothing for one that says
  // nothing of it.
  std::string told;
};

test::Outcome Run(Command command) { return test::Run_Command(std::move(command), kLimit); }

// The bridges to spreadsheets trace only when asked; without an export queue they end at once.
Command Bridge(const char* program, const fs::path& folder) {
  return {.program = test::System_Directory() / program,
          .directory = folder,
          .environment = {"QZ_LOG_EXCEL=1", "XL_NMAP=NINGUNA", "QZ_LANGUAGE=1", "LC_ALL=C"}};
}

std::vector<Program> Programs() {
  std::vector<Program> programs = {
      {"kiv", "compartida", "qz.log",
       [](const fs::path& root) {
         test::Installation installation;
         builder::ProgramBuilder program;
         program.Start([](builder::Code& code) { code.Print("hola"); });
         test::RunResult run =
             installation
                 .Start(program,
                        {.environment = {"QZLOGFILE=" + (root / "compartida/qz.log").native()}})
                 ->Finish(kLimit);
         return test::Outcome{run.exitCode, std::move(run.output), std::move(run.errors)};
       },
       "kiv: no log: "},
      {"repgen", "compartida", "informe.log",
       [](const fs::path& root) {
         return Run({.program = test::System_Directory() / "repgen",
                     .arguments = {fmt::format("SYS_PATH={}/;LANG=1;LOG=1;NAME=informe;PATH={}/"
                                               "compartida;DIRECTIVE=ARCHIVO_PDF",
                                               root.native(), root.native())}});
       },
       "repgen: no log: "},
      // It logs beside itself.
      {"kivd", "compartida", "kivd.log",
       [](const fs::path& root) {
         test::Copy_Program("kivd", root / "compartida/kivd");
         return Run({.program = root / "compartida/kivd",
                     .arguments = {"T", "09:00", "mesa", "/srv/mesa", "/srv/mesa/runkiv", "mesa"}});
       },
       "kivd: Log file couldn't be opened"},
      {"runkiv", "maestros/hoy", "qz.log",
       [](const fs::path& root) {
         Write_File(root / "objetos/kiv", "#!/bin/sh\nexit 0\n");
         fs::permissions(root / "objetos/kiv", fs::perms::owner_all);
         Write_File(root / "objetos/cur.ver", "uno\r\n");
         return Run({.program = test::System_Directory() / "runkiv",
                     .arguments = {"Mesa", "DDIR=" + (root / "objetos").native()},
                     .directory = root});
       },
       ""},
      {"qzexcel", "compartida", "qzexcel.log",
       [](const fs::path& root) { return Run(Bridge("qzexcel", root / "compartida")); }, ""},
  };
#ifdef KIV_TESTS_CALC_BRIDGE
  programs.push_back(
      {"qzcalc", "compartida", "qzexcel.log",
       [](const fs::path& root) { return Run(Bridge("qzcalc", root / "compartida")); }, ""});
#endif
  return programs;
}

// The trial's folder, with a private one that holds a file of this user's.
class SharedLogs : public testing::Test {
 protected:
  SharedLogs() {
    fs::create_directories(own.parent_path());
    fs::permissions(own.parent_path(), fs::perms::owner_all);
    Write_File(own, kOwnBytes);
  }

  // Makes the log's folder with these modes and owner, and a link at the log's name.
  fs::path Link_Log(const Program& program, mode_t folderMode, uid_t folderOwner,
                    const fs::path& target, uid_t linkOwner) const {
    const fs::path folder = root / program.folder;
    fs::create_directories(folder);
    EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
    EXPECT_EQ(chown(folder.c_str(), folderOwner, folderOwner), 0);
    const fs::path log = folder / program.log;
    fs::create_symlink(target, log);
    EXPECT_EQ(lchown(log.c_str(), linkOwner, linkOwner), 0);
    return log;
  }

  const fs::path root = fs::absolute("prueba");
  const fs::path own = root / "privada/mio.txt";
};

TEST_F(SharedLogs, NoProgramAppendsThroughAnotherUsersLinkOrWaitsOnAPipe) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    for (const char* thing : {"link to a file of the user's", "dangling link", "named pipe"}) {
      SCOPED_TRACE(thing);
      fs::remove_all(root / program.folder);
      const std::string_view kind = thing;
      const fs::path missing = root / "privada/nuevo.txt";
      fs::path log;
      if (kind == "named pipe") {
        log = root / program.folder / program.log;
        fs::create_directories(log.parent_path());
        ASSERT_EQ(chmod(log.parent_path().c_str(), 0777), 0);
        ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
        ASSERT_EQ(chown(log.c_str(), kOtherUser, kOtherUser), 0);
      } else {
        log =
            Link_Log(program, 0777, geteuid(), kind == "dangling link" ? missing : own, kOtherUser);
      }

      const test::Outcome run = program.run(root);

      EXPECT_NE(run.exitCode, SIGKILL + 128) << "it waited on the pipe";
      EXPECT_EQ(Read_File(own), kOwnBytes);
      EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
      EXPECT_EQ(fs::symlink_status(log).type(),
                kind == "named pipe" ? fs::file_type::fifo : fs::file_type::symlink);
      if (!program.told.empty()) {
        EXPECT_THAT(run.errors, HasSubstr(program.told));
        if (program.told.ends_with("no log: ")) {
          EXPECT_THAT(run.errors,
                      HasSubstr(fmt::format("{} could not be opened: it is {}", program.log,
                                            kind == "named pipe" ? "no file" : "a link")));
        }
      }
    }
  }
}

// The launcher and the scheduler say in their logs that their body cannot be loaded before any of
// their libraries is there, and by the same rule.
TEST_F(SharedLogs, AProgramWhoseBodyIsMissingAppendsNothingThroughAnotherUsersLink) {
  const struct {
    const char* name;
    fs::path folder;
    std::string log;
    std::vector<std::string> arguments;
  } stages[] = {
      {"runkiv", "maestros/hoy", "qz.log", {"Mesa", "DDIR=" + (root / "objetos").native()}},
      {"kivd", "compartida", "kivd.log", {"T", "09:00", "mesa", "/srv/mesa", "/srv/mesa/runkiv"}},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.name);
    const fs::path log = root / stage.folder / stage.log;
    const auto run = [&] {
      fs::create_directories(root / "objetos");
      fs::create_directories(root / "compartida");
      // The program without the body that it loads from beside itself.
      const fs::path program = root / "compartida" / stage.name;
      if (!fs::exists(program)) fs::copy_file(test::System_Directory() / stage.name, program);
      return kiv::Run({.program = program, .arguments = stage.arguments, .directory = root});
    };
    for (const char* thing : {"link to a file of the user's", "dangling link", "named pipe"}) {
      SCOPED_TRACE(thing);
      fs::remove_all(root / stage.folder);
      const std::string_view kind = thing;
      const fs::path missing = root / "privada/nuevo.txt";
      if (kind == "named pipe") {
        fs::create_directories(log.parent_path());
        ASSERT_EQ(chmod(log.parent_path().c_str(), 0777), 0);
        ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
        ASSERT_EQ(chown(log.c_str(), kOtherUser, kOtherUser), 0);
      } else {
        fs::create_directories(log.parent_path());
        ASSERT_EQ(chmod(log.parent_path().c_str(), 0777), 0);
        fs::create_symlink(kind == "dangling link" ? missing : own, log);
        ASSERT_EQ(lchown(log.c_str(), kOtherUser, kOtherUser), 0);
      }

      const test::Outcome outcome = run();

      EXPECT_EQ(outcome.exitCode, 127) << "it waited on the pipe";
      EXPECT_EQ(Read_File(own), kOwnBytes);
      EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
      EXPECT_EQ(fs::symlink_status(log).type(),
                kind == "named pipe" ? fs::file_type::fifo : fs::file_type::symlink);
    }

    // Where nothing stands in the way, the log tells it.
    fs::remove_all(root / stage.folder);
    fs::create_directories(log.parent_path());
    EXPECT_EQ(run().exitCode, 127);
    EXPECT_THAT(Read_File(log), HasSubstr(fmt::format("{}.so", stage.name)));
  }
}

// Whom a link at the log's name can have been put there by: in a folder that another user may write
// without the sticky bit, anyone of them could put another link in its place.
TEST_F(SharedLogs, ALinkIsFollowedOnlyWhereNobodyButItsUserOrTheFoldersOwnerCanHavePutIt) {
  const Program kiv = Programs().front();
  const uid_t self = geteuid();
  const struct {
    mode_t folder;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {0755, self, self, true},              // an operator's link in a folder of their own
      {0755, kOtherUser, kOtherUser, true},  // in a folder that the other user alone may write
      {01777, self, self, true},
      {01777, kOtherUser, kOtherUser, true},  // the folder's owner's
      {01777, kOtherUser, self, true},
      {01777, self, kOtherUser, false},
      {0770, self, self, false},
      {0777, self, self, false},
  };
  for (const auto& [folder, folderOwner, linkOwner, followed] : cases) {
    SCOPED_TRACE(fmt::format("folder {:o} of {}, link of {}", folder, folderOwner, linkOwner));
    fs::remove_all(root / kiv.folder);
    Write_File(own, kOwnBytes);
    Link_Log(kiv, folder, folderOwner, own, linkOwner);
    const test::Outcome run = kiv.run(root);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    if (followed) {
      EXPECT_THAT(Read_File(own), HasSubstr("hola"));
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_EQ(Read_File(own), kOwnBytes);
      EXPECT_THAT(run.errors, HasSubstr("it is a link"));
    }
  }

  // An operator's link to a log that is not there yet makes it; a link that leads to another user's
  // link is taken as that one is.
  fs::remove_all(root / kiv.folder);
  const fs::path made = root / "privada/nuevo.log";
  Link_Log(kiv, 0755, self, made, self);
  EXPECT_EQ(kiv.run(root).exitCode, 0);
  EXPECT_THAT(Read_File(made), HasSubstr("hola"));

  // The standard error that the log is sent to may be a pipe, which only the system can name.
  test::Installation installation;
  builder::ProgramBuilder program("saluda");
  program.Start([](builder::Code& code) { code.Print("hola"); });
  program.WriteTo(installation.Directory());
  const test::Outcome piped = test::Run_Command(
      {.program = "sh",
       .arguments = {"-c", R"(exec "$0" saluda 2>&1 | cat)",
                     (test::System_Directory() / "kiv").native()},
       .directory = installation.Directory(),
       .environment = {"DDIR=" + installation.Directory().native(), "QZLOGFILE=/dev/stderr"}},
      kLimit);
  EXPECT_THAT(piped.output, HasSubstr("QZN: hola"));
  EXPECT_THAT(piped.output, Not(HasSubstr("no log")));

  fs::remove_all(root / kiv.folder);
  Write_File(own, kOwnBytes);
  const fs::path open = root / "abierta";
  fs::create_directories(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  fs::create_symlink(own, open / "qz.log");
  ASSERT_EQ(lchown((open / "qz.log").c_str(), kOtherUser, kOtherUser), 0);
  Link_Log(kiv, 0755, self, open / "qz.log", self);
  const test::Outcome run = kiv.run(root);
  EXPECT_EQ(Read_File(own), kOwnBytes);
  EXPECT_THAT(run.errors, HasSubstr("it is a link"));
}

// On a share whose file system takes no flags for a rename, as NFS and CIFS, a full log is set
// aside under the first free name. Another program that puts a file at that name meanwhile keeps
// it: the log goes to the next.
TEST(SharedLog, SetAsideOnAShareNeverReplacesWhatAnotherProgramPutAtItsName) {
  const fs::path folder = fs::absolute("compartida");
  fs::create_directories(folder);
  Write_File(folder / "qz.log", "");
  fs::resize_file(folder / "qz.log", LogFile::kLargestSize);
  test::Installation installation;
  builder::ProgramBuilder program;
  program.Start([](builder::Code& code) { code.Print("hola"); });
  std::vector<std::string> environment = test::Filled_Before_Rename("compartida/qz1.log");
  environment.push_back("QZLOGFILE=" + (folder / "qz.log").native());
  const test::RunResult run =
      installation.Start(program, {.environment = environment})->Finish(kLimit);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::error_code ignored;
  ASSERT_EQ(fs::file_size(folder / "qz1.log", ignored), test::kFilledBeforeRename.size())
      << "the full log took the place of the other program's file";
  EXPECT_EQ(Read_File(folder / "qz1.log"), test::kFilledBeforeRename);
  EXPECT_EQ(fs::file_size(folder / "qz2.log", ignored), LogFile::kLargestSize);
  EXPECT_LT(fs::file_size(folder / "qz.log"), LogFile::kLargestSize);
}

}  // namespace
}  // namespace kiv

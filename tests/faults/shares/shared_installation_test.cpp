// An installation that several users may change: whoever may change it holds its lock alone, and
// two users never both hold it, whatever an earlier start left for the lock's folder and file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>

#include <fmt/format.h>

#include "platform/file.h"
#include "support/children.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kUser = 41001;
constexpr std::string_view kTold = "No se puede bloquear la instalacion para cambiarla";

mode_t Mode_Of(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & ALLPERMS : 0;
}

// As a start holds it whose user may only read the installation.
void Hold_For_Reading(const fs::path& lock, File& held) {
  ASSERT_FALSE(Failed(held.Open(lock, O_RDONLY)));
  struct flock whole {
    .l_type = F_RDLCK
  };
  ASSERT_EQ(fcntl(held.Get(), F_OFD_SETLK, &whole), 0);
}

class SharedInstallation : public testing::Test {
 protected:
  SharedInstallation() {
    Write_File(objetos / "kiv", "#!/bin/sh\necho v1 \"$1\" >> runs\n");
    fs::permissions(objetos / "kiv", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    Write_File(objetos / "cur.ver", "one\r\n");
    for (fs::path folder = base; folder.has_relative_path(); folder = folder.parent_path())
      fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  }

  // The start of `user` (root by default), from a working folder of its own that it may write.
  test::Child Start(uid_t user = 0) const {
    const fs::path place = base / fmt::format("in-{}", user);
    fs::create_directories(place);
    fs::permissions(place, fs::perms::all, fs::perm_options::add);
    Command command{.program = test::System_Directory() / "runkiv",
                    .arguments = {"Mesa", "DDIR=" + objetos.native()},
                    .directory = place};
    if (user != 0) {
      command.arguments.insert(command.arguments.begin(),
                               {fmt::format("--reuid={}", user), fmt::format("--regid={}", user),
                                "--clear-groups", command.program.native()});
      command.program = "setpriv";
    }
    return test::Child(std::move(command));
  }

  // What the start of `user` started, once it has ended.
  std::string Started(test::Child& start, uid_t user = 0) const {
    start.Finish();
    const fs::path runs = base / fmt::format("in-{}/runs", user);
    // The launcher does not wait for what it starts.
    test::Wait_Until([&] { return Read_File(runs).ends_with('\n'); });
    return Read_File(runs);
  }

  std::string Log() const { return Read_File(base / "maestros/hoy/qz.log"); }

  // An installation that other users may change, or only read, with a `versions` folder that only
  // its owner may write.
  void Lay_Installation(bool othersMayChange) const {
    fs::permissions(base, othersMayChange ? fs::perms::all
                                          : fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
    fs::create_directories(base / "versions");
    fs::permissions(base / "versions", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
  }

  // What an earlier start of kUser left, and the log, which is no part of the trial and which
  // every user may write.
  void Forget_Last_Start() const {
    fs::create_directories(base / "maestros/hoy");
    for (const char* folder : {"maestros", "maestros/hoy"})
      fs::permissions(base / folder, fs::perms::all, fs::perm_options::add);
    fs::remove_all(base / fmt::format("in-{}", kUser));
    fs::remove(base / "maestros/hoy/qz.log");
  }

  const fs::path base = fs::absolute("base");
  const fs::path objetos = base / "objetos";
  const fs::path lock = base / "versions/lock";
};

// An earlier start left `versions` with the modes of its user's umask. The lock file that the next
// start makes may be written by every user who may change the installation, and a user who comes
// while a start that may only read the installation holds it waits for that start, rather than
// holding it beside it.
TEST_F(SharedInstallation, TheLockFileTakesTheInstallationsWriteBits) {
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  fs::create_directories(base / "versions");
  fs::permissions(base / "versions", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
  const mode_t umaskBefore = umask(022);
  test::Child first = Start();
  EXPECT_EQ(Started(first), "v1 mesa\n");
  umask(umaskBefore);
  EXPECT_EQ(Mode_Of(lock) & (S_IWGRP | S_IWOTH), S_IWGRP | S_IWOTH) << std::oct << Mode_Of(lock);
  EXPECT_EQ(Mode_Of(base / "versions") & (S_IWGRP | S_IWOTH), S_IWGRP | S_IWOTH)
      << std::oct << Mode_Of(base / "versions");

  File reader;
  ASSERT_NO_FATAL_FAILURE(Hold_For_Reading(lock, reader));
  test::Child second = Start(kUser);
  ASSERT_TRUE(test::Wait_Until([&] {
    return Log().find("Esperando a otro RunKiv") != std::string::npos ||
           !second.Handle().IsRunning();
  }));
  EXPECT_THAT(Log(), HasSubstr("Esperando a otro RunKiv"));
  EXPECT_THAT(Read_File(base / fmt::format("in-{}/runs", kUser)), Not(HasSubstr("v1")))
      << "started while another start held the installation";
  reader.Close();
  EXPECT_EQ(Started(second, kUser), "v1 mesa\n");
}

// Another user who may write the installation left a second name of a file of the launcher's user
// at versions/lock. The launcher may lock it, but gives it neither the installation's write bits
// nor its group: those would be given to the user's own file.
TEST_F(SharedInstallation, ASecondNameOfAnotherFileAtTheLockKeepsThatFilesModes) {
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  fs::create_directories(base / "versions");
  fs::permissions(base / "versions", fs::perms::all, fs::perm_options::add);
  const fs::path own = base / "mio.txt";
  Write_File(own, "lo que el usuario guarda");
  chmod(own.c_str(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  fs::create_hard_link(own, lock);
  const mode_t umaskBefore = umask(022);
  test::Child start = Start();
  EXPECT_EQ(Started(start), "v1 mesa\n");
  umask(umaskBefore);

  EXPECT_EQ(Mode_Of(own), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) << std::oct << Mode_Of(own);
  EXPECT_EQ(Read_File(own), "lo que el usuario guarda");
}

// The lock file was left by an earlier start of another user, for reading only. A user who may
// change the installation but not write its lock file cannot hold it: the start says so and starts
// nothing, until the file's owner starts and gives it the installation's write bits. One who may
// only read the installation waits with a lock for reading, which keeps out those who change it,
// and starts the application.
TEST_F(SharedInstallation, AUserWhoMayChangeTheInstallationButNotWriteItsLockIsTold) {
  const mode_t readOnly = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  for (const bool mayChange : {true, false}) {
    SCOPED_TRACE(mayChange ? "may change the installation" : "may only read it");
    Lay_Installation(mayChange);
    Write_File(lock, "");
    chmod(lock.c_str(), readOnly);
    Forget_Last_Start();

    File reader;
    ASSERT_NO_FATAL_FAILURE(Hold_For_Reading(lock, reader));
    test::Child start = Start(kUser);
    if (!mayChange) {
      EXPECT_EQ(Started(start, kUser), "v1 mesa\n");
      EXPECT_THAT(Log(), Not(HasSubstr(kTold)));
      continue;
    }
    const test::Outcome told = start.Finish();
    EXPECT_EQ(told.exitCode, 1) << told.errors;
    EXPECT_FALSE(fs::exists(base / fmt::format("in-{}/runs", kUser))) << "started";
    EXPECT_THAT(Log(), HasSubstr(kTold));
    reader.Close();

    test::Child owner = Start();
    EXPECT_EQ(Started(owner), "v1 mesa\n");
    EXPECT_EQ(Mode_Of(lock) & (S_IWGRP | S_IWOTH), S_IWGRP | S_IWOTH) << std::oct << Mode_Of(lock);
    test::Child again = Start(kUser);
    EXPECT_EQ(Started(again, kUser), "v1 mesa\n");
    fs::remove_all(base / "versions");
  }
}

// Another user who may change the installation left a named pipe, or a link, at versions/lock. A
// start of a user who may only read the installation, and so opens the lock for reading, would
// wait on a pipe for ever; it takes no lock there, says so, and starts the application. One who
// may change the installation holds neither for its lock, nor changes it without a lock beside
// another who does the same: it is told, and starts nothing.
TEST_F(SharedInstallation, APipeOrALinkAtTheLockFileStopsNoStart) {
  const fs::path elsewhere = base / "elsewhere";
  const struct {
    const char* name;
    bool isPipe;
    bool mayChange;
  } cases[] = {{"a pipe, for one who may only read the installation", true, false},
               {"a pipe, for one who may change it", true, true},
               {"a link, for one who may only read the installation", false, false},
               {"a link, for one who may change it", false, true}};
  for (const auto& [name, isPipe, mayChange] : cases) {
    SCOPED_TRACE(name);
    Lay_Installation(mayChange);
    if (isPipe) {
      ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
      ASSERT_EQ(chmod(lock.c_str(), mayChange ? 0666 : 0644), 0);
    } else {
      Write_File(elsewhere, "");
      ASSERT_EQ(chmod(elsewhere.c_str(), 0666), 0);
      fs::create_symlink(elsewhere, lock);
    }
    Forget_Last_Start();

    test::Child start = Start(kUser);
    const test::Outcome ended = start.Finish();
    ASSERT_NE(ended.exitCode, SIGKILL + 128) << "the start waited on the lock file";
    if (mayChange) {
      EXPECT_EQ(ended.exitCode, 1) << ended.errors;
      EXPECT_FALSE(fs::exists(base / fmt::format("in-{}/runs", kUser))) << "started";
      EXPECT_THAT(Log(), HasSubstr(kTold));
    } else {
      const fs::path runs = base / fmt::format("in-{}/runs", kUser);
      // The launcher does not wait for what it starts.
      EXPECT_TRUE(test::Wait_Until([&] { return Read_File(runs).ends_with('\n'); }));
      EXPECT_EQ(Read_File(runs), "v1 mesa\n");
      EXPECT_THAT(Log(), HasSubstr("No se puede bloquear la instalacion")) << Log();
    }
    struct stat status {};
    EXPECT_TRUE(lstat(lock.c_str(), &status) == 0 &&
                (isPipe ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode)))
        << "removed";
    fs::remove_all(base / "versions");
    fs::remove(elsewhere);
  }
}

// While an update waits for a module that a running program holds, the launcher asks every
// running program to end through objetos/TERMINAR. Another user of the installation who left a
// link there, to a file of the launcher's user, has that file neither emptied nor touched: the
// launcher says why it cannot ask, and goes on with the update once the module is free.
TEST_F(SharedInstallation, TheLauncherNeverEmptiesAFileThroughALinkAtTheStopFile) {
  const fs::path update = base / "versions/one/mesa";
  Write_File(objetos / "mesa.fed", "vieja");
  Write_File(update / "objetos/mesa.fed", "nueva");
  Write_File(update / "do.copy", "ACTUALIZA");
  const fs::path own = base / "mio.txt";
  Write_File(own, "lo que el usuario guarda");
  fs::create_symlink(own, objetos / "TERMINAR");

  File held;
  ASSERT_FALSE(Failed(held.Open(objetos / "mesa.fed", O_RDONLY)));
  ASSERT_FALSE(Failed(held.LockShared()));
  test::Child start = Start();
  // It asks once it has waited five seconds for the module.
  const bool asked = test::Wait_Until([&] {
    return Log().find("TERMINAR") != std::string::npos || Read_File(own).empty() ||
           !start.Handle().IsRunning();
  });
  held.Close();
  EXPECT_EQ(Started(start), "v1 mesa\n");

  EXPECT_TRUE(asked);
  EXPECT_EQ(Read_File(own), "lo que el usuario guarda");
  EXPECT_TRUE(fs::is_symlink(objetos / "TERMINAR"));
  EXPECT_THAT(Log(), HasSubstr("TERMINAR is not a file of its own")) << Log();
  EXPECT_EQ(Read_File(objetos / "mesa.fed"), "nueva");
}

}  // namespace
}  // namespace kiv

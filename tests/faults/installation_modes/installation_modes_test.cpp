// An installation that its group may change, whose first start ran under a private umask: what a
// start makes there, and what an earlier one left too narrow, lets the group's other users enter,
// read and write it, so that their starts are not locked out.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/children.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kUser = 41003;  // whose group is the installation's
constexpr mode_t kGroupFolder = S_IRWXG;
constexpr mode_t kGroupFile = S_IRGRP | S_IWGRP;

mode_t Mode_Of(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & ALLPERMS : 0;
}

// The umask of what starts while it lives.
struct UmaskScope {
  explicit UmaskScope(mode_t mask) : before(umask(mask)) {}
  ~UmaskScope() { umask(before); }
  mode_t before;
};

class InstallationModes : public testing::Test {
 protected:
  void SetUp() override {
    Write_File(objetos / "kiv", "#!/bin/sh\necho v1 \"$1\" >> runs\n");
    fs::permissions(objetos / "kiv", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    Write_File(objetos / "cur.ver", "one\r\n");
    for (fs::path folder = base; folder.has_relative_path(); folder = folder.parent_path())
      fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(chown(base.c_str(), 0, kUser), 0);
    ASSERT_EQ(chmod(base.c_str(), S_ISGID | 0775), 0);
  }

  // The start of `user` (root by default), from a working folder of its own, under the umask.
  test::Child Start(mode_t mask, uid_t user = 0) const {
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
    const UmaskScope scope(mask);
    return test::Child(std::move(command));
  }

  // What that start started, once it has ended.
  std::string Started(mode_t mask, uid_t user = 0) const {
    test::Child start = Start(mask, user);
    start.Finish();
    const fs::path runs = base / fmt::format("in-{}/runs", user);
    // The launcher does not wait for what it starts.
    test::Wait_Until([&] { return Read_File(runs).ends_with('\n'); });
    return Read_File(runs);
  }

  const fs::path base = fs::absolute("base");
  const fs::path objetos = base / "objetos";
};

TEST_F(InstallationModes, TheGroupMayChangeWhatAStartMakesOrFindsTooNarrow) {
  const struct {
    const char* name;
    bool leftNarrow;  // by an earlier start under umask 077
    mode_t mask;
  } cases[] = {{"a first start under umask 077", false, 077},
               {"a start under umask 022 after one that left them narrow", true, 022}};
  for (const auto& [name, leftNarrow, mask] : cases) {
    SCOPED_TRACE(name);
    for (const char* made : {"versions", "maestros", "in-0", "in-41003"})
      fs::remove_all(base / made);
    if (leftNarrow) {
      for (const char* folder : {"versions", "maestros", "maestros/hoy"}) {
        fs::create_directory(base / folder);
        ASSERT_EQ(chmod((base / folder).c_str(), S_ISGID | 0720), 0);
      }
      for (const char* file : {"versions/lock", "maestros/hoy/qz.log"}) {
        Write_File(base / file, "");
        ASSERT_EQ(chmod((base / file).c_str(), 0620), 0);
      }
    }
    EXPECT_EQ(Started(mask), "v1 mesa\n");

    for (const char* folder : {"versions", "maestros", "maestros/hoy"})
      EXPECT_EQ(Mode_Of(base / folder) & kGroupFolder, kGroupFolder)
          << folder << " " << std::oct << Mode_Of(base / folder);
    for (const char* file : {"versions/lock", "maestros/hoy/qz.log"})
      EXPECT_EQ(Mode_Of(base / file) & (kGroupFile | S_IXGRP), kGroupFile)
          << file << " " << std::oct << Mode_Of(base / file);
    EXPECT_EQ(Started(022, kUser), "v1 mesa\n");
    EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), Not(HasSubstr("No se puede bloquear")));
  }
}

// Another user who may change the installation left a link or a named pipe at versions/lock: the
// start is told what stands there and whose it is, not that it may not write the file.
TEST_F(InstallationModes, WhatIsNoLockFileAtTheLocksNameIsToldForWhatItIs) {
  for (const bool isPipe : {true, false}) {
    SCOPED_TRACE(isPipe ? "a pipe" : "a link");
    fs::remove_all(base / "versions");
    fs::remove_all(base / "maestros");
    fs::create_directories(base / "versions");
    const fs::path lock = base / "versions/lock";
    if (isPipe) {
      ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
    } else {
      Write_File(base / "mio.txt", "");
      fs::create_symlink(base / "mio.txt", lock);
    }
    const std::string told =
        fmt::format("{} is not a file of its own: {} of user 0 (root)", lock.string(),
                    isPipe ? "a named pipe" : "a symbolic link");
    test::Child start = Start(022);
    const test::Outcome ended = start.Finish();

    EXPECT_EQ(ended.exitCode, 1) << ended.errors;
    EXPECT_THAT(ended.errors, HasSubstr(told));
    EXPECT_THAT(ended.errors, Not(HasSubstr("may not write")));
    EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), HasSubstr(told));
    EXPECT_FALSE(fs::exists(base / "in-0/runs")) << "started";
  }
}

}  // namespace
}  // namespace kiv

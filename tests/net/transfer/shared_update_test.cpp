// The main program's own updater of a user who may change the installation takes its lock for
// writing or not at all: a lock for reading would be held beside another user's.
#include <fcntl.h>
#include <sys/stat.h>

#include "agent_fixture.h"
#include "platform/file.h"

namespace kiv::builder {
namespace {

constexpr uid_t kUser = 41001;

class SharedUpdate : public OneFileUpdate {};

// An earlier start of another user left the lock file for reading only, in an installation that
// every user may change, while a start of a user who may only read the installation holds it. The
// update fails and says why, and the installation is left as it was.
TEST_F(SharedUpdate, OfAUserWhoCannotWriteTheLockFileFailsAndChangesNothing) {
  for (fs::path folder = base; folder.has_relative_path(); folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  fs::create_directories(base / "versions");
  Write_File(base / "versions/lock", "");
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  chmod((base / "versions/lock").c_str(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  File reader;
  ASSERT_FALSE(Failed(reader.Open(base / "versions/lock", O_RDONLY)));
  struct flock whole {
    .l_type = F_RDLCK
  };
  ASSERT_EQ(fcntl(reader.Get(), F_OFD_SETLK, &whole), 0);

  options.user = kUser;
  options.environment = test::Own_Folders(kUser, base);
  const auto check = Start(To(server.Port()), 3, [](Code& code) { Check_Directory(code, "Mesa"); });
  EXPECT_THAT(Finish(*check), ElementsAre("56", "107", "53"));
  EXPECT_THAT(last.log, HasSubstr("no se puede bloquear la instalacion para cambiarla"));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "viejo");
  EXPECT_FALSE(fs::exists(base / "versions/backstep/backstep1"));
}

}  // namespace
}  // namespace kiv::builder

// The main program's own updater of a user who may change the installation takes its lock for
// writing or not at all: a lock for reading would be held beside another user's. It writes and
// resumes nothing through what another such user leaves in the installation's folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "agent_fixture.h"
#include "platform/file.h"
#include "support/failing_files/failing_files.h"

namespace kiv::builder {
namespace {

constexpr uid_t kUser = 41001;

// Stopped by a signal, as the failing files' pause leaves it.
bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  return waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
         info.si_code == CLD_STOPPED;
}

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

// The newest backstep lists the files that an update adds, for a rollback to remove them, in a
// folder that every user who may change the installation may write. Where the list cannot be
// written, because one of them puts a link at its name as the update comes to write it or because
// the disk is full, or the copy of a replaced file cannot be kept, the step is not made: the update
// fails and says why, nothing is appended to the file that the link leads to, and the installation
// is left as it was, so that no step stays that a rollback could not undo.
TEST_F(SharedUpdate, IsNotInstalledWhereTheListOfAddedFilesCannotBeWritten) {
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  Publish_Packed(remote / "objetos/mesa/b.fed", "nuevo");
  const std::string list = "$DIRECTO\r\n" + List_Entry(R"(objetos\mesa\a.fed)", "nuevo") +
                           List_Entry(R"(objetos\mesa\b.fed)", "nuevo");
  Publish_Packed(remote / "objetos/mesa.aa", list, kPublished + 20);
  Publish(remote / "objetos/mesa.aa", list, kPublished + 20);
  const fs::path own = base / "mio.txt";
  Write_File(own, "lo que el usuario guarda\n");
  const fs::path generation = base / "versions/backstep/backstep1";

  const struct {
    const char* name;
    std::vector<std::string> environment;
    const char* logged;
  } cases[] = {
      {"a link put at its name", test::Linked_At_Creation((generation / "bsn").native(), own),
       "bsnews: it is a link that another user of its folder may have put there"},
      {"a full disk", test::Uncreatable_Files("bsnews"), "bsnews: No space left on device"},
      {"a full disk for the copy of the replaced file",
       test::Uncreatable_Files("backstep1/objetos"),
       R"(backstep1\objetos\mesa\a.fed: No space left on device)"},
  };
  for (const auto& [name, environment, logged] : cases) {
    SCOPED_TRACE(name);
    options.environment = environment;
    const auto check =
        Start(To(server.Port()), 4, [](Code& code) { Check_Directory(code, "Mesa"); });
    EXPECT_THAT(Finish(*check), ElementsAre("56", "56", "107", "53")) << last.log;

    EXPECT_THAT(last.log, HasSubstr(logged));
    EXPECT_EQ(Read_File(own), "lo que el usuario guarda\n");
    EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "viejo");
    EXPECT_FALSE(fs::exists(base / "objetos/mesa/b.fed"));
    EXPECT_FALSE(fs::exists(generation));
    EXPECT_EQ(Read_File(base / "versions/v1/mesa/objetos/mesa/b.fed"), "nuevo")
        << "what came waits for the next check";
    fs::remove_all(base / "versions/v1");
  }
}

// A download that stopped goes on where it stopped, in the installation's temporary folder, which
// every user who may change the installation may write. One of them who leaves there the start of
// the file with the server's time, and puts a link to a file of this user's in its place as the
// update comes to go on with it, has nothing appended to that file: the download fails as one
// whose file cannot be opened, and says why.
TEST_F(SharedUpdate, ResumesNoDownloadThroughALinkPutInThePlaceOfWhatItFound) {
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  const fs::path packed = remote / "objetos/mesa/a.fed.gz";
  const std::string bytes = Read_File(packed);
  const fs::path local = base / "tmp/v1/mesa/objetos/mesa/a.fed.gz";
  fs::create_directories(local.parent_path());
  for (fs::path folder = local.parent_path(); folder != base; folder = folder.parent_path())
    fs::permissions(folder, fs::perms::all);
  Write_File(local, bytes.substr(0, bytes.size() / 2));
  fs::last_write_time(local, fs::last_write_time(packed));
  const fs::path own = base / "mio.txt";
  Write_File(own, "lo que el usuario guarda\n");

  // What another user leaves in a folder with the sticky bit stays there.
  options.environment = test::Joined(test::Removal_Failing_Once("a.fed.gz"),
                                     test::Stopped_At_Writing_Open("a.fed.gz"));
  const auto check = Start(To(server.Port()), 2, [](Code& code) { Check_Directory(code, "Mesa"); });
  ASSERT_TRUE(Stopped(*check)) << check->Log();
  fs::remove(local);
  fs::create_symlink(own, local);
  kill(check->Handle().Id(), SIGCONT);
  EXPECT_THAT(Finish(*check), ElementsAre("105", "53")) << last.log;

  EXPECT_EQ(Read_File(own), "lo que el usuario guarda\n");
  EXPECT_THAT(last.log, HasSubstr("a.fed.gz is not a file of its own: it is a link"));
  EXPECT_TRUE(fs::is_symlink(local));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "viejo");
}

}  // namespace
}  // namespace kiv::builder

// The main program's own updater, installing a version at once, takes the installation's lock
// that launchers take to move, put back or roll back an update, and waits for it as they do.
#include <fcntl.h>
#include <zlib.h>

#include "agent_fixture.h"
#include "platform/file.h"
#include "qz/base/updates/installation_lock.h"
#include "support/locations.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

bool Opens(pid_t process, const fs::path& file) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fmt::format("/proc/{}/fd", process), ignored)) {
    if (fs::read_symlink(entry.path(), ignored) == fs::weakly_canonical(file)) return true;
  }
  return false;
}

class UpdateLock : public AgentFixture {
 protected:
  UpdateLock() {
    Write_File(base / "objetos/cur.ver", "v1\r\n");
    Write_File(base / "objetos/mesa/a.fed", "viejo");
    const std::string content = "nuevo";
    Publish_Packed(remote / "objetos/mesa/a.fed", content);
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    const std::string list =
        fmt::format("$DIRECTO\r\nO`O`a`objetos\\mesa\\a.fed`20231114`120000`0`{}`{}``\r\n", crc,
                    content.size());
    Publish_Packed(remote / "objetos/mesa.aa", list, kPublished + 10);
    Publish(remote / "objetos/mesa.aa", list, kPublished + 10);
  }

  // As a launcher holds it in its move or its rollback.
  void HoldInstallation() {
    fs::create_directories(base / "versions");
    ASSERT_FALSE(Failed(lock.Open(base / "versions/lock", O_RDWR | O_CREAT)));
    struct flock whole {
      .l_type = F_WRLCK
    };
    ASSERT_EQ(fcntl(lock.Get(), F_OFD_SETLK, &whole), 0);
  }

  std::unique_ptr<test::RunningProgram> StartCheck(int events) {
    return Start(To(server.Port()), events, [](Code& code) { Check_Directory(code, "Mesa"); });
  }

  bool Untouched() const {
    return Read_File(base / "objetos/mesa/a.fed") == "viejo" &&
           !fs::exists(base / "versions/backstep/backstep1");
  }

  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
  File lock;
};

TEST_F(UpdateLock, ADirectUpdateWaitsForTheLauncherThatHoldsTheInstallation) {
  HoldInstallation();
  const auto check = StartCheck(2);
  // Until it waits with the lock file open, or has ended.
  ASSERT_TRUE(test::Wait_Until([&] {
    return Opens(check->Handle().Id(), base / "versions/lock") || !check->Handle().IsRunning();
  }));
  EXPECT_TRUE(Untouched()) << "installed while a launcher held the installation";
  lock.Close();
  EXPECT_THAT(Finish(*check), ElementsAre("56", "51"));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "nuevo");
  EXPECT_EQ(Read_File(base / "versions/backstep/backstep1/objetos/mesa/a.fed"), "viejo");
  for (const auto& entry : fs::directory_iterator(base / "versions"))
    EXPECT_FALSE(entry.path().filename().native().starts_with("lock.held-")) << "mark left behind";
}

// Held for longer than the wait, the installation is left alone: the update fails and says why,
// and the next check installs what came without fetching it again.
TEST_F(UpdateLock, AnInstallationHeldTooLongFailsTheUpdateAndTheNextCheckInstallsIt) {
  HoldInstallation();
  last = StartCheck(3)->Finish(kInstallationWait + 30s);
  EXPECT_EQ(last.exitCode, 0) << last.errors;
  EXPECT_THAT(last.printed, ElementsAre("56", "107", "53"));
  for (const char* said : {"Esperando a otro programa que actualiza la instalacion",
                           "otro programa sigue actualizando la instalacion"})
    EXPECT_THAT(last.log, HasSubstr(said));
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(Read_File(base / "versions/v1/mesa/objetos/mesa/a.fed"), "nuevo");

  lock.Close();
  fs::remove(remote / "objetos/mesa/a.fed.gz");
  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51"));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "nuevo");
  EXPECT_EQ(Read_File(base / "versions/backstep/backstep1/objetos/mesa/a.fed"), "viejo");
}

}  // namespace
}  // namespace kiv::builder

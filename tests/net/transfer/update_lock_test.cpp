// The main program's own updater, installing a version at once, takes the installation's lock
// that launchers take to move, put back or roll back an update, and waits for it as they do.
#include <fcntl.h>

#include "agent_fixture.h"
#include "platform/file.h"
#include "qz/base/updates/installation_lock.h"
#include "support/children.h"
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

// As a launcher holds it in its move or its rollback.
void Hold_Installation(const fs::path& base, File& lock) {
  fs::create_directories(base / "versions");
  ASSERT_FALSE(Failed(lock.Open(base / "versions/lock", O_RDWR | O_CREAT)));
  struct flock whole {
    .l_type = F_WRLCK
  };
  ASSERT_EQ(fcntl(lock.Get(), F_OFD_SETLK, &whole), 0);
}

class UpdateLock : public OneFileUpdate {
 protected:
  void HoldInstallation() { Hold_Installation(base, lock); }

  std::unique_ptr<test::RunningProgram> StartCheck(int events) {
    return Start(To(server.Port()), events, [](Code& code) { Check_Directory(code, "Mesa"); });
  }

  bool Untouched() const {
    return Read_File(base / "objetos/mesa/a.fed") == "viejo" &&
           !fs::exists(base / "versions/backstep/backstep1");
  }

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

// A newer change for the launcher begins to arrive where an earlier one waits, and stops half-way.
// Its markers go once its files are to come, never while a launcher holds the installation, and
// come back once it is whole: the launcher applies neither change half over the other.
class WaitingChange : public AgentFixture {
 protected:
  WaitingChange() {
    Write_File(base / "objetos/cur.ver", "v1\r\n");
    Write_File(base / "objetos/kiv", "#!/bin/sh\n");
    Write_File(base / "objetos/mesa/a.fed", "a0");
    Write_File(base / "objetos/mesa/b.fed", "b0");
  }

  void Offer(std::string_view a, std::string_view b, std::string_view listedB) {
    Publish_Packed(remote / "objetos/mesa/a.fed", a);
    Publish_Packed(remote / "objetos/mesa/b.fed", b);
    const std::string list = "$ACTUALIZA\r\n" + List_Entry(R"(objetos\mesa\a.fed)", a) +
                             List_Entry(R"(objetos\mesa\b.fed)", listedB);
    listTime += 10;
    Publish_Packed(remote / "objetos/mesa.aa", list, listTime);
    Publish(remote / "objetos/mesa.aa", list, listTime);
  }

  std::unique_ptr<test::RunningProgram> StartCheck(int events) {
    return Start(To(server.Port()), events, [](Code& code) { Check_Directory(code, "Mesa"); });
  }

  // What the launcher leaves installed.
  std::string Launch() const {
    test::Run_Command(
        {test::System_Directory() / "runkiv", {"mesa", "DDIR=" + (base / "objetos").native()}});
    return Read_File(base / "objetos/mesa/a.fed") + Read_File(base / "objetos/mesa/b.fed");
  }

  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
  const fs::path waiting = base / "versions/v1/mesa";
  std::time_t listTime = kPublished;
};

TEST_F(WaitingChange, AChangeThatCameHalfOverAnotherIsNotApplied) {
  Offer("a1", "b1", "b1");
  EXPECT_THAT(Finish(*StartCheck(3)), ElementsAre("56", "56", "51"));
  ASSERT_TRUE(fs::exists(waiting / "do.copy"));

  Offer("a2", "dañado", "b2");
  File lock;
  ASSERT_NO_FATAL_FAILURE(Hold_Installation(base, lock));
  const auto check = StartCheck(3);
  ASSERT_TRUE(test::Wait_Until([&] {
    return Opens(check->Handle().Id(), base / "versions/lock") || !check->Handle().IsRunning();
  }));
  EXPECT_TRUE(fs::exists(waiting / "do.copy")) << "taken from a launcher that holds it";
  lock.Close();
  EXPECT_THAT(Finish(*check), ElementsAre("56", "107", "53"));
  EXPECT_FALSE(fs::exists(waiting / "do.copy"));
  EXPECT_EQ(Launch(), "a0b0");

  Offer("a2", "b2", "b2");
  EXPECT_THAT(Finish(*StartCheck(2)), ElementsAre("56", "51"));
  EXPECT_EQ(Launch(), "a2b2");
}

// The new version's first run, started by the launcher that moved the version in, installs an
// update at once: the launcher holds the installation for it, and the run's updater does not wait
// for the launcher that waits for it.
TEST_F(UpdateLock, TheNewVersionsFirstRunInstallsAnUpdateAtOnce) {
  const fs::path objetos = base / "objetos";
  Write_File(objetos / "update.ver", "");
  Write_File(base / "versions/v1/next version/objetos/mesa/b.fed", "b nuevo");
  ProgramBuilder first("nuevo");
  first.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(first);
  On_Arrival(first, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent, [&] { Check_Directory(code, "Mesa"); });
    code.If(notice["evento"] == kAgentFailedEvent, [&] { code.Finish(); });
  });
  Print_Transfer_Events(first, 2);
  first.Start([&](Code& code) {
    Connect(code, To(server.Port()));
    Serve(code);
  });
  first.WriteTo(installation.Directory());

  const fs::path log = base / "nuevo.log";
  const auto started = std::chrono::steady_clock::now();
  const test::Outcome launcher = test::Run_Command(
      {.program = test::System_Directory() / "runkiv",
       .arguments = {"mesa", "DDIR=" + installation.Directory().native()},
       .environment = test::With_Roomy_Disk(
           {"QZLOGFILE=" + log.native(), "QZLOG=1", "QZ_LOG_DETAIL=R", "QT_QPA_PLATFORM"})},
      kInstallationWait + 30s);
  EXPECT_EQ(launcher.exitCode, 1) << launcher.errors;
  EXPECT_THAT(test::Printed_Lines(Read_File(log)), ElementsAre("56", "51")) << Read_File(log);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kInstallationWait)
      << "the first run waited for its own launcher";
  EXPECT_EQ(Read_File(objetos / "mesa/b.fed"), "b nuevo");
  EXPECT_EQ(Read_File(objetos / "mesa/a.fed"), "nuevo");
  EXPECT_EQ(Read_File(base / "versions/backstep/backstep1/objetos/mesa/a.fed"), "viejo");
  EXPECT_FALSE(fs::exists(objetos / "update.ver"));
}

// The lock that a launcher passes to the new version's first run keeps other processes out, and
// the run's own updaters, one for each agent it starts, still take it in turn, as they take a lock
// of their own: none of them puts back the notes of another that is moving.
TEST(PassedInstallationLock, IsHeldByOneHolderOfTheProcessAtATime) {
  const test::TempDirectory base;
  File lock;
  ASSERT_NO_FATAL_FAILURE(Hold_Installation(base / "", lock));
  test::Set_Variable(std::string(kPassedInstallationLock), std::to_string(lock.Get()));
  int pauses = 0;
  const InstallationLock::Waiting waiting{
      .begins = [](const std::string&) {},
      .pause = [&](std::chrono::milliseconds) { return ++pauses < 3; },
  };
  const std::string installation = (base / "").native();
  InstallationLock first;
  ASSERT_EQ(first.Acquire(installation, waiting), InstallationLock::Outcome::Held);
  InstallationLock second;
  EXPECT_EQ(second.Acquire(installation, waiting), InstallationLock::Outcome::Ended);
  EXPECT_EQ(pauses, 3);
  first.Release();
  EXPECT_EQ(second.Acquire(installation, waiting), InstallationLock::Outcome::Held);
  test::Remove_Variable(std::string(kPassedInstallationLock));
}

}  // namespace
}  // namespace kiv::builder

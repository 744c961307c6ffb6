// A program that runs once holds its name in the user's run-time folder, and writes there where
// its main window takes messages, so that a second start brings it forward. A full disk that keeps
// that write out is said in the log.
#include <gmock/gmock.h>
#include <sys/mount.h>

#include "builder/forms.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

TEST(InstancePublish, AMainWindowThatCannotBeMadeKnownIsSaidInTheLog) {
  test::Installation installation;
  const fs::path runtime = installation / "run";
  fs::create_directory(runtime);
  ASSERT_EQ(mount("tmpfs", runtime.c_str(), "tmpfs", 0, "size=64k,mode=0700"), 0);
  const struct Unmount {
    const fs::path& folder;
    ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
  } unmount{runtime};
  fs::create_directory(runtime / "kiv");
  fs::permissions(runtime / "kiv", fs::perms::owner_all);
  {
    File filling;
    ASSERT_EQ(filling.Open(runtime / "relleno", O_WRONLY | O_CREAT, 0600), WinError::None);
    while (!Failed(filling.Write(std::string(4096, 'x')))) continue;
  }

  ProgramBuilder program("mesa");
  program.Header().singleInstance = true;
  const FormHandle form = Form(program, "principal", "Compras");
  program.Start([&](Code& code) {
    Display(code, form);
    code.Print("abierta");
  });
  auto running = installation.Start(
      program, {.environment = {"XDG_RUNTIME_DIR=" + runtime.string()}, .windows = true});
  const bool opened = running->WaitForPrinted("abierta");
  const std::string log = running->Log();
  running.reset();
  ASSERT_TRUE(opened) << log;
  EXPECT_THAT(log,
              testing::HasSubstr("could not be made known to later starts (system error 112)"));
}

}  // namespace
}  // namespace kiv::builder

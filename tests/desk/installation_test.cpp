// `make run` and `make test` share the system directory: the first leaves a user's files there, the
// second builds its installations from it.
#include <gmock/gmock.h>

#include <sstream>

#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

// A system directory as a user's run leaves it: what the build made, and their files beside it.
// Tests never write into the real one, which others share.
class UsedSystemDirectory {
 public:
  explicit UsedSystemDirectory(const std::vector<std::string>& left) {
    for (const fs::directory_entry& entry : fs::directory_iterator(test::System_Directory()))
      fs::create_symlink(entry.path(), directory_ / entry.path().filename());
    for (const std::string& name : left) {
      fs::remove(directory_ / name);
      test::Write_File(directory_ / name, "a user's " + name);
    }
  }
  const fs::path& Path() const { return directory_.Path(); }

 private:
  test::TempDirectory directory_;
};

TEST(Installations, HoldWhatTheBuildMadeAndNothingAUsersRunLeft) {
  const std::vector<std::string> left = {
      "operaciones.dat", "operaciones.idx", "qz.20261229_101500.dmp", "qz.log", "cotizador.log",
      "kivd.log",        "TERMINAR"};
  const UsedSystemDirectory used(left);
  const test::Installation installation(used.Path());
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(installation / name)) << name;
  for (const std::string& name : test::System_Files())
    EXPECT_TRUE(fs::exists(installation / name)) << name;
}

// The commands of the readme's installation that make it, as written there: those of its block
// before it enters the installation.
std::string Readme_Copy_Steps() {
  std::istringstream readme(test::Read_File(test::Source_Directory() / "README.md"));
  std::string block;
  std::string steps;
  for (std::string line; std::getline(readme, line);) {
    if (!line.starts_with("    ")) {
      if (block.find("./runkiv mesa") != std::string::npos) break;
      block.clear();
      steps.clear();
      continue;
    }
    block += line + '\n';
    if (line.starts_with("    cd ")) continue;
    if (block.find("\n    cd ") == std::string::npos) steps += line.substr(4) + '\n';
  }
  return steps;
}

std::string Replaced(std::string text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// An installation made as the readme says, from what make install installs and the sample's
// folders, runs the desk's end-of-day job to its report.
TEST(Installations, MadeAsTheReadmeSaysRunTheEndOfDayJob) {
  const test::TempDirectory root;
  const fs::path prefix = root / "prefix";
  ASSERT_EQ(
      test::Run_Command({.program = "cmake",
                         .arguments = {"--install", test::Build_Directory(), "--prefix", prefix}})
          .exitCode,
      0);
  const std::string steps = Replaced(Replaced(Readme_Copy_Steps(), "/usr/local", prefix.string()),
                                     "build/release/bin", test::System_Directory().string());
  ASSERT_THAT(steps, testing::HasSubstr("cp "));
  // The readme's installation goes into the home folder.
  const test::Outcome outcome =
      test::Run_Command({.program = "/bin/sh",
                         .arguments = {"-eu", "-c", steps},
                         .directory = root.Path(),
                         .environment = {"HOME=" + root.Path().string()}});
  ASSERT_EQ(outcome.exitCode, 0) << steps << "\n" << outcome.errors;
  const fs::path objetos = root / "mesa/objetos";
  const test::Outcome job =
      test::Run_Command({.program = objetos / "kiv",
                         .arguments = {"cierre"},
                         .directory = objetos,
                         .environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DDIR"}});
  EXPECT_EQ(job.exitCode, 0) << job.errors;
  EXPECT_TRUE(fs::exists(root / "mesa/datos/hoy/reportes/exportaciones/cierre.pdf")) << job.errors;
  EXPECT_TRUE(fs::exists(objetos / "charts/mesa.xml"));
}

}  // namespace
}  // namespace kiv

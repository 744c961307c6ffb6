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

// The commands of the readme's installation that copy files, as written there.
std::vector<std::string> Readme_Copy_Steps() {
  std::istringstream readme(test::Read_File(test::Source_Directory() / "README.md"));
  std::vector<std::string> steps;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("    cp ")) steps.push_back(line.substr(4));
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
  const std::vector<std::string> steps = Readme_Copy_Steps();
  ASSERT_EQ(steps.size(), 2u);
  for (const std::string& step : steps) {
    const std::string line = Replaced(Replaced(step, "/usr/local", prefix.string()),
                                      "build/release/bin", test::System_Directory().string());
    const test::Outcome outcome =
        test::Run_Command({.program = "bash", .arguments = {"-c", line}, .directory = root.Path()});
    ASSERT_EQ(outcome.exitCode, 0) << line << "\n" << outcome.errors;
  }
  const test::Outcome job =
      test::Run_Command({.program = root / "objetos/kiv",
                         .arguments = {"cierre"},
                         .directory = root / "objetos",
                         .environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DDIR"}});
  EXPECT_EQ(job.exitCode, 0) << job.errors;
  EXPECT_TRUE(fs::exists(root / "datos/hoy/reportes/exportaciones/cierre.pdf")) << job.errors;
  EXPECT_TRUE(fs::exists(root / "objetos/charts/mesa.xml"));
}

}  // namespace
}  // namespace kiv

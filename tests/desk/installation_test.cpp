// `make run` and `make test` share the system directory: the first leaves a user's files there, the
// second builds its installations from it.
#include <gmock/gmock.h>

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

}  // namespace
}  // namespace kiv

// `make run` and `make test` share the system directory: the first leaves a user's files there, the
// second builds its installations from it.
#include <gmock/gmock.h>

#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

// Files put beside the programs for the length of a test, as a user's run leaves them. A file of
// that name that is there already is a real user's and stays as it was.
class LeftByAUser {
 public:
  explicit LeftByAUser(std::vector<std::string> names) {
    for (std::string& name : names) {
      const fs::path path = test::System_Directory() / name;
      if (fs::exists(path)) continue;
      test::Write_File(path, "a user's " + name);
      planted_.push_back(path);
    }
  }
  ~LeftByAUser() {
    for (const fs::path& path : planted_) fs::remove(path);
  }

 private:
  std::vector<fs::path> planted_;
};

TEST(Installations, HoldWhatTheBuildMadeAndNothingAUsersRunLeft) {
  const std::vector<std::string> left = {
      "operaciones.dat", "operaciones.idx", "qz.20261229_101500.dmp", "qz.log", "cotizador.log",
      "kivd.log",        "TERMINAR"};
  const LeftByAUser user(left);
  const test::Installation installation;
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(installation / name)) << name;
  for (const char* name : {"kiv", "runkiv", "finlib.so", "qconfig.cfg", "werrors.drv"})
    EXPECT_TRUE(fs::exists(installation / name)) << name;
}

}  // namespace
}  // namespace kiv

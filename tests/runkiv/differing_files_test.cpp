// The question about files that differ names them while the text stays within 923 characters,
// counting the base folder, the text so far and the name.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Write_File;
using testing::HasSubstr;
using testing::Not;

constexpr size_t kLongestText = 923;
constexpr size_t kQuestionStart = 69;  // "Los siguientes archivos están diferentes ...:\n"

TEST(DifferingFiles, AreNamedWhileTheQuestionHasRoomForThem) {
  const fs::path base = fs::current_path() / "My App";
  Write_File(base / "objetos/kiv", "#!/bin/sh\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  Write_File(base / "objetos/cur.ver", "one\r\n");
  // The launcher names the base as the lower-cased line gives it, of the same length.
  const size_t baseLength = Program_Path(base).size();
  for (const size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const size_t length = kLongestText - kQuestionStart - baseLength + extra;
    std::string name = "objetos";
    while (name.size() + 101 < length) name += '\\' + std::string(100, 'd');
    name += '\\' + std::string(length - name.size() - 1, 'f');
    ASSERT_EQ(name.size(), length);
    Write_File(base / "objetos/mesa.aa", fmt::format("O`X`a`{}`20240101`000000`0`1`0``\n", name));

    const test::Outcome outcome =
        test::Run_Command({.program = test::System_Directory() / "runkiv",
                           .arguments = {"mesa", "ddir=" + (base / "objetos").native()}});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("Desea de todas maneras"));
    const std::string named = std::string(name.substr(name.size() - 20)) + ";";
    if (extra == 0) {
      EXPECT_THAT(outcome.errors, HasSubstr(named));
    } else {
      EXPECT_THAT(outcome.errors, Not(HasSubstr(named)));
    }
  }
}

}  // namespace
}  // namespace kiv::runkiv

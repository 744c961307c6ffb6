// The version that a directory check asks for is the first line of its version file, the one that
// the launcher reads to find where the update waits.
#include "agent_fixture.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

class VersionLine : public OneFileUpdate {};

TEST_F(VersionLine, IsTheFirstLineOfTheVersionFile) {
  const struct {
    const char* file;
    const char* events;
  } files[] = {{"v1\r\n", "56 51"},
               {"v1\r\nde diciembre\r\n", "56 51"},
               {"v1\nde diciembre", "56 51"},
               {"v1  \r\n\r\n", "56 51"},
               {"\r\nv1\r\n", "58 53"}};
  for (const auto& [file, events] : files) {
    SCOPED_TRACE(file);
    Write_File(base / "objetos/cur.ver", file);
    Write_File(base / "objetos/mesa/a.fed", "viejo");
    const std::vector<std::string> seen =
        Events(To(server.Port()), 2, [](Code& code) { Check_Directory(code, "Mesa"); });
    EXPECT_EQ(fmt::format("{}", fmt::join(seen, " ")), events) << last.log;
    if (std::string_view(events) == "56 51") {
      EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "nuevo");
    }
  }
}

}  // namespace
}  // namespace kiv::builder

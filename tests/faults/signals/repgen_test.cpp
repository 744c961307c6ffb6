// The report generator closes its preview as its user would when a signal asks it to end, and its
// run ends as always: the print choice is handed back and the report's data files go.
#include <gmock/gmock.h>

#include <csignal>

#include "faults/signals/exit_code.h"
#include "repgen/report_files.h"
#include "support/locations.h"
#include "support/servers/x_desktop.h"

namespace kiv {
namespace {

using test::Write_File;

Command Generator(std::string_view items) {
  return {.program = test::System_Directory() / "repgen",
          .arguments = {fmt::format(R"(SYS_PATH=sys\;LANG=1;LOG=1;NAME=ventas;PATH=data;UNIQ=u1;)"
                                    R"(MODE=silencioso;PLACE=out\;{})",
                                    items)}};
}

TEST(EndSignalRepgen, ThePreviewClosesAndTheReportsFilesGo) {
  for (const char* folder : {"sys/reportes", "datos/hoy/reportes", "out"})
    fs::create_directories(folder);
  Write_File("data/ventas.xml", test::Sales_Description());
  Write_File("data/ventas_TP.csv", "\"a\xF1o & mes\";\"logo\"\r\n\"Cierre de a\xF1o\";\"\"");
  Write_File("data/ventas_B.csv", test::Sales_Rows(20));
  // Without a display the design run only leaves the template.
  ASSERT_EQ(test::Run_Command(Generator("DOING_FR3=1")).exitCode, 1);
  Write_File("data/ventas_B.csv", test::Sales_Rows(20));

  const test::XDesktop desktop;
  Command command = Generator("TYPE=1");
  command.environment = {desktop.Setting()};
  test::Child preview(command);
  desktop.AwaitWindow("Preview");
  preview.Handle().Signal(SIGINT);
  EXPECT_EQ(test::Exit_Code_Of(preview.Handle()), 128 + SIGINT);
  EXPECT_TRUE(fs::exists("datos/hoy/reportes/ventasu1.xml"));
  EXPECT_FALSE(fs::exists("data/ventas_B.csv"));
  EXPECT_FALSE(fs::exists("data/ventas.xml"));
}

}  // namespace
}  // namespace kiv

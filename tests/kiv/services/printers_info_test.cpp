// What a program is told of the printers when the print service answers and when it does not.
#include <gmock/gmock.h>

#include "support/calls/calls.h"
#include "support/servers/cups.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

// Checks that a program can tell a print service that does not answer from one with printers.
// Ask_Printers writes an info.xml asking for the printer total and the first name, runs the
// request against the given CUPS setting and returns the printed rows and the trace.
test::RunResult Ask_Printers(const std::string& server, std::string trace = {}) {
  test::Installation installation;
  test::Write_File(installation / "info.xml",
                   "<information><information-element name='printers'>"
                   "<field><code>pr_total_number_printers</code></field>"
                   "<field><code>pr_printer_name1</code></field>"
                   "</information-element></information>");
  ProgramBuilder program;
  const auto rows = program.MemoryFile(
      "datos", {Text("nombre", 50), Text("valor", 900), Text("tipo", 1)}, Key("nombre"));
  program.Start([&](Code& code) {
    code.Open(rows);
    code.Print(Builtin(Fn::PedirInformacion,
                       {"info.xml", "printers", rows["nombre"], rows["valor"], rows["tipo"]}));
    code.ForEachRecord(rows, [&] { code.Print(Join({rows["nombre"], "=", rows["valor"]})); });
  });
  return installation.Run(program, {.environment = {server}, .trace = std::move(trace)});
}

TEST(PrintersInfo, AServiceThatCannotBeReachedIsNotTakenForOneWithoutPrinters) {
  // The port was free a moment before, so a connection to it should be refused. The total must
  // then be missing, not 0, because 0 would claim that the service had answered.
  const std::string nowhere = fmt::format("CUPS_SERVER=127.0.0.1:{}", test::Free_Port());
  EXPECT_THAT(Ask_Printers(nowhere).printed, Not(testing::Contains(HasSubstr("pr_total"))));
  EXPECT_THAT(Ask_Printers(nowhere, "D").log,
              HasSubstr("PI-pr. Error to get information about the local "
                        "available printers (pr_printer_name0 - "));

  const test::CupsServer cups;
  // The function answers 2 for the two rows written. They come out in key order, name before
  // total, although info.xml asks for the total first.
  EXPECT_THAT(Ask_Printers(cups.Setting()).printed,
              testing::ElementsAre("2", "pr_printer_name1=mesa", "pr_total_number_printers=1"));
  EXPECT_THAT(Ask_Printers(cups.Setting(), "D").log, Not(HasSubstr("PI-pr.")));
}

}  // namespace
}  // namespace kiv::builder

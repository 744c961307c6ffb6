// What the trace shows of the functions that write what they find about the machine into records.
#include <gmock/gmock.h>

#include "platform/paths.h"
#include "support/calls/calls.h"
#include "support/servers/certificate_authority.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;

// Runs one program with tracing on and checks the lines that its information request and its
// certificate listings leave in the log. The program opens two memory files, asks for the hour,
// which writes one row, and then lists the certificates twice into the same file. The order
// matters: the first listing has to succeed so that the second meets its record and fails, giving
// one trace line of each kind.
TEST(ListingTraces, ShowTheirResultsUnderTheirOwnLabels) {
  test::Installation installation;
  test::Write_File(installation / "info.xml",
                   "<information><information-element name='datetime'>"
                   "<field><code>dt_gtm_hour</code></field>"
                   "</information-element></information>");
  ProgramBuilder program;
  const auto rows = program.MemoryFile(
      "datos", {Text("nombre", 50), Text("valor", 900), Text("tipo", 1)}, Key("nombre"));
  // The key is the column that receives the end date, so listing the same certificate again
  // produces a duplicate key and error 519.
  const auto certificates =
      program.MemoryFile("certificados",
                         {Text("sujeto", 20), Text("alias", 20), Text("emisor", 20),
                          Text("desde", 20), Text("hasta", 20)},
                         Key("hasta"));
  const auto list = [&] {
    return Builtin(Fn::SistemaListaCertificados,
                   {certificates["sujeto"], certificates["alias"], certificates["emisor"],
                    certificates["desde"], certificates["hasta"]});
  };
  program.Start([&](Code& code) {
    code.Open(rows);
    code.Open(certificates);
    code.Do(Builtin(Fn::PedirInformacion,
                    {"info.xml", "datetime", rows["nombre"], rows["valor"], rows["tipo"]}));
    // The second finds the record of the first in the way.
    code.Do(list());
    code.Do(list());
  });
  test::CertificateAuthority authority("Banco");
  // The certificate has to be in the store before Run, because the listing reads the store while
  // the program runs.
  test::Write_File(Config_Directory() / "kiv/certificates/mesa.pem",
                   test::Read_File(authority.Issue("mesa", "DNS:mesa", 2).certificate));
  const std::string log = installation.Run(program, {.trace = "D"}).log;
  EXPECT_THAT(log, HasSubstr("[COMANDO= ] [datetime] [RESULTADO = ]  1"));
  EXPECT_THAT(log, HasSubstr("[ = ] [Resultado=]  \"ok\""));
  EXPECT_THAT(log,
              HasSubstr("[ = ] [Resultado=]  \"Error (Codigo=519): Could not insert a record.\""));
}

}  // namespace
}  // namespace kiv::builder

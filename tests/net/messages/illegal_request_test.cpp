// A page that a browser asks for and the program does not serve is refused to the asking peer, and
// the refusal is shown as an error of the program: in the log, its error records and its recent
// messages, where TEXTO_ULTIMO_ERROR finds it.
#include "builder/builtins.h"
#include "net/messages/node_fixture.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

using IllegalRequest = NodeFixture;

TEST_F(IllegalRequest, ReachesTheErrorRecordsAndTheRecentMessages) {
  const auto askLast = program.Message(20, {Text("nada", 1)});
  On_Arrival(program, askLast, [&](Code& code) {
    code.Print(Join({"ultimo: ", Builtin(Fn::TextoUltimoError, {})}));
  });
  test::NodePeer server = StartAsClient();
  server.SendBody("899" + std::string(36, '\0') + "Rsecreta");
  server.SendBody(test::Message_Part(askLast.Number(), ""));
  const test::RunResult result = Finish(server);
  const auto refusal = HasSubstr("Su browser ha hecho un requerimiento ilegal : secreta ip=");
  EXPECT_THAT(result.printed, ElementsAre(AllOf(HasSubstr("ultimo: "), refusal))) << result.log;
  EXPECT_THAT(result.loggedErrors, testing::Contains(refusal)) << result.log;
}

}  // namespace
}  // namespace kiv::builder

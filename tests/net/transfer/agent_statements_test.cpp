// "UTILIZAR CONEXION" and "SUSPENDER DIRECTORIO": which transfer agent the requests go to, and the
// end of all of them.
#include "agent_fixture.h"

namespace kiv::builder {
namespace {

using AgentStatements = AgentFixture;

TEST_F(AgentStatements, ANamedAgentIsUsedUntilAllAreStopped) {
  const test::Nginx server;
  Publish(server / "mta/x/f", "uno");
  const auto requests = [](Code& code) {
    code.EmitBranching(Opcode::UseConnection, {"NADA"}, [&] { code.Print("NADA no sirve"); });
    code.EmitBranching(Opcode::UseConnection, {"WEB1"}, [&] { code.Print("WEB1 no sirve"); });
    code.Print("usa WEB1");
    code.Emit(Opcode::SuspendDirectory);
    Download(code, "f", "x", {}, [&] { code.Print("sin agente"); });
    code.EmitBranching(Opcode::UseConnection, {"WEB1"}, [&] { code.Print("WEB1 ya no"); });
    code.Finish();
  };
  options.trace = "IR";
  EXPECT_THAT(Events(To(server.Port()), 1, requests),
              ElementsAre("NADA no sirve", "usa WEB1", "sin agente", "WEB1 ya no"));
  EXPECT_THAT(last.log, HasSubstr("SUSPENDER DIRECTORIO \n\t\t\tFinalizando MTA"));
  EXPECT_FALSE(fs::exists(installation / "f"));
}

}  // namespace
}  // namespace kiv::builder

// A request that a branch passes up and the server refuses: the refusal comes back down the way
// replies do.
#include <gmock/gmock.h>

#include <chrono>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using test::ClusterNode;
using test::Step;

constexpr uint16_t kSharedCode = 21;

TEST(RelayedRefusal, ReachesTheUserThroughItsBranchBeforeItsQueryWouldTimeOut) {
  ClusterNode server;
  ClusterNode branch(server, "0100", kServerNode);
  ClusterNode terminal(branch, "0002");
  const Items fields{Binary("reservado", 4), Int16("id"), Text("plaza", 2)};
  const FileHandle served = server.program.KeyedFile("bonos", fields, Key("id"));
  const FileHandle alias = terminal.program.KeyedFile("bonos", fields, Key("id"), Key("plaza"));
  const FileHandle copy =
      terminal.program.MemoryFile("copia", {Int16("id"), Text("plaza", 2)}, Key("id"));
  served.Storage().fileCode = alias.Storage().fileCode = copy.Storage().fileCode = kSharedCode;
  copy.Storage().attributes = StorageDef::kRemote;
  // The server declares no group, so this one is refused.
  const ViewHandle unknown = terminal.program.KeyGroup("ninguno", alias.Key(2), {"CL"});
  const Step query = terminal.Asking([&](Code& code) {
    Request(code, {.view = copy, .alias = unknown});
    On_Query(code, QueryEvent::Failed, [&] { terminal.Answer(code, "rechazada"); });
  });
  server.Start();
  branch.Start();
  terminal.Start();

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(query(), "rechazada");
  // A query that hears nothing gives up after 24 seconds, with the same event.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
}

}  // namespace
}  // namespace kiv::builder

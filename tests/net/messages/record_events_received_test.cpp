// A record event from another node tells its change in the wire's kinds, 1 added, 2 rewritten,
// 3 deleted; the program hears each as that change of the file and record that it names.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "builder/network.h"
#include "db/record_change.h"
#include "platform/bytes.h"
#include "support/children.h"
#include "support/forms/live_program.h"
#include "support/servers/node_peer.h"

namespace kiv::builder {
namespace {

std::string Change_Text(const RemoteRecordChange& change) {
  const char* operation = change.operation == RecordChangeOp::Added       ? "added"
                          : change.operation == RecordChangeOp::Rewritten ? "rewritten"
                          : change.operation == RecordChangeOp::Deleting  ? "deleted"
                                                                          : "other";
  return fmt::format("{} {} {}", change.file, operation, change.record);
}

TEST(RecordEvents, FromAnotherNodeReachTheProgramAsTheChangesThatTheWiresKindsName) {
  ProgramBuilder program;
  program.Header().networkFlags = kServerNode;
  const FileHandle accounts =
      program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 20)}, Key("numero"));
  Form(program, "principal", "Cuentas").OpenAtStart();
  program.Start([&](Code& code) {
    Name_Node(code, "0007");
    Listen(code, "NOCRYPT");
  });
  const uint16_t port = test::Free_Port();
  test::LiveProgram app(program, {.arguments = {fmt::format("QZLPORT={}", port)}});
  std::vector<std::string> heard;
  RecordListening listening;
  app.Do([&] {
    listening = Listen_To_Remote_Record_Changes(
        [&](const RemoteRecordChange& change) { heard.push_back(Change_Text(change)); });
  });

  const test::NodePeer other(test::TcpPeer::Connect(port), "0001");
  constexpr uint8_t kPriority = 1;
  for (const uint8_t kind : {1, 2, 3}) {
    const uint32_t record = 40 + kind;
    other.SendBody(ByteWriter().U8('E').U8(kind).U16(0).U16(accounts.Number()).U32(record).Take(),
                   kPriority);
  }
  EXPECT_TRUE(app.WaitUntil([&] { return heard.size() == 3; })) << app.Log();
  const std::string file = std::to_string(accounts.Number());
  EXPECT_THAT(heard, testing::ElementsAre(file + " added 41", file + " rewritten 42",
                                          file + " deleted 43"));
  app.Do([&] { listening.reset(); });
}

}  // namespace
}  // namespace kiv::builder

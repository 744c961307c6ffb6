// What a program hears of a download while it runs.
#include <gmock/gmock.h>

#include "agent_fixture.h"

namespace kiv::builder {
namespace {

using DownloadProgress = AgentFixture;

// The first bytes are told at once, so that a file that comes within the pause between two
// reports is not taken for one that nothing was heard of until it was there.
TEST_F(DownloadProgress, IsToldAsSoonAsTheFirstBytesArrive) {
  const test::Nginx server;
  Publish(server / "mta/x/f", Noise(200'000));
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(program);
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent, [&] { Download(code, "f", "x"); });
  });
  const MessageHandle event = Transfer_Event_Message(program);
  On_Arrival(program, event, [&](Code& code) {
    code.Print(event["evento"]);
    code.If(event["evento"] != 52, [&] { code.Finish(); });
  });
  program.Start([&](Code& code) {
    Connect(code, To(server.Port()));
    Serve(code);
  });
  const std::vector<std::string> events = Finish(*installation.Start(program, Options()));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "52");
  EXPECT_EQ(events.back(), "61");
  EXPECT_EQ(Read_File(installation / "f").size(), 200'000);
}

}  // namespace
}  // namespace kiv::builder

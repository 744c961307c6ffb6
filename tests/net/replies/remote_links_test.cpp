// A node that asked for a remote file takes its replies only over the link that it asked on, and
// only for what it asked.
#include "builder/remote.h"
#include "net/peers/peers_fixture.h"
#include "platform/bytes.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint16_t kSharedCode = 21;
constexpr uint16_t kOpen = 1, kPage = 3, kOpenReply = 17, kPageReply = 19, kRewritten = 25;
constexpr uint32_t kEndOfFile = 1;

struct AskedFor {
  uint16_t file = 0;
  uint16_t view = 0;
  uint32_t counter = 0;
};

// The remote-file message as docs/remote-files.md lays it out, to the node 0007.
std::string Remote_Message(std::string_view tag, uint16_t code, const AskedFor& asked,
                           std::string_view data) {
  ByteWriter body;
  body.Bytes(tag).Bytes("0007").Zeros(1).Write('S').Zeros(13).Bytes("0007").Zeros(57);
  body.U16(code).U16(kSharedCode).U16(asked.file).U16(asked.view).Zeros(6).U32(asked.counter);
  body.Zeros(12).U16(0).U16(data.size()).Bytes(data).Zeros(30);
  return body.Take();
}

// Records of two bytes each, numbered from 1.
std::string Record_Block(std::initializer_list<std::string_view> records, uint16_t flags) {
  ByteWriter block;
  block.U32(records.size()).U32(1).U16(records.size()).U16(2).U16(flags);
  uint32_t number = 0;
  for (const std::string_view record : records) block.U32(++number).Bytes(record);
  return block.Take();
}

uint16_t U16_At(std::string_view body, size_t offset) {
  return Load<uint16_t>(body.data() + offset);
}

TEST_F(Peers, ARemoteFileTakesRepliesOnlyFromTheLinkItAskedOnForWhatItAsked) {
  const FileHandle copy = program.MemoryFile("copia", {Text("id", 2)}, Key("id"));
  copy.Storage().attributes = StorageDef::kRemote;
  copy.Storage().fileCode = kSharedCode;
  On_Arrival(program, echo, [&](Code& code) { Send(code, echo, Sender()); });
  test::NodePeer server = StartAsClient([&](Code& code) {
    Request(code, {.view = copy, .pageSize = 5}, [&] { code.Print("no enviada"); });
    On_Query(code, QueryEvent::Added, [&] { code.Print(copy["id"]); });
    On_Query(code, QueryEvent::Failed, [&] { code.Print("rechazada"); });
    On_Query(code, QueryEvent::End, [&] { code.Print("fin"); });
  });
  AskedFor asked;
  for (bool paged = false; !paged;) {
    const std::string body = server.ReceiveBody();
    ASSERT_TRUE(body.starts_with("887")) << body;
    asked = {U16_At(body, 87), U16_At(body, 89), Load<uint32_t>(body.data() + 97)};
    const uint16_t code = U16_At(body, 83);
    ASSERT_TRUE(code == kOpen || code == kPage) << code;
    paged = code == kPage;
  }

  // A node of its own listener, which guesses every number right.
  test::NodePeer stranger = Join("0003");
  stranger.SendBody(Remote_Message("887", kOpenReply, asked, ""));
  stranger.SendBody(Remote_Message("887", kPageReply, asked, Record_Block({"XX"}, 0)));
  stranger.SendBody(Remote_Message("887", kRewritten, asked, Record_Block({"YY"}, 0)));
  stranger.SendBody(Remote_Message("886", 30, asked, ""));
  stranger.SendBody(test::Message_Part(12, "listo"));
  EXPECT_EQ(stranger.ReceiveBody(), Echoed("listo"));
  // Over the right link, for a request that was never sent.
  AskedFor unsent = asked;
  unsent.counter = 0xFFFFFFFF;
  server.SendBody(Remote_Message("887", kPageReply, unsent, Record_Block({"ZZ"}, kEndOfFile)));
  server.SendBody(Remote_Message("887", kPageReply, asked, Record_Block({"aa", "bb"}, kEndOfFile)));
  stranger.Close();

  const test::RunResult result = Finish(server);
  EXPECT_THAT(result.printed, ElementsAre("aa", "bb", "fin"));
  EXPECT_THAT(result.log, HasSubstr("Remote-file reply not taken: it did not come over the link "
                                    "that its request went out on \n\t\t\tsender:  \"0003\""));
}

}  // namespace
}  // namespace kiv::builder

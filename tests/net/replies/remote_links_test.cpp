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
using testing::Not;

constexpr uint16_t kSharedCode = 21;
constexpr uint16_t kOpen = 1, kPage = 3, kClose = 5, kOpenReply = 17, kPageReply = 19,
                   kRewritten = 25;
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

// A request for the shared file's view, as a peer written from docs/remote-files.md makes it.
std::string Remote_Request(std::string_view branch, std::string_view user, uint16_t code,
                           uint32_t counter, std::string_view data, uint16_t view = 1) {
  constexpr uint16_t kProtocolMark = 112;
  ByteWriter body;
  body.Bytes("887").Bytes(branch).Zeros(1).Write('S').Zeros(13).Bytes(user).Zeros(18).Write('P');
  body.Zeros(38).U16(code).U16(kSharedCode).U16(1).U16(view).Zeros(6).U32(counter).Zeros(12);
  body.U16(kProtocolMark).U16(data.size()).Bytes(data).Zeros(30);
  return body.Take();
}

// No group value, no names and no group name.
const std::string kOpenData = "\0\0\0\0"s;
// Five records from the first, with no group value, filter, start value, bound or group name.
std::string Page_Data() {
  return ByteWriter().U16(0).U32(1).U16(5).U16(0).U16(0).U32(0).U16(0).U32(0).U8(0).Take();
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

// A node that links to a server and names another in a request's branch would have the server
// answer that other node over its own link, which it takes as the answer to what it asked.
TEST_F(Peers, AServerTakesARequestOnlyFromTheBranchThatItNames) {
  const FileHandle served = program.KeyedFile("bonos", {Text("id", 2)}, Key("id"));
  served.Storage().fileCode = kSharedCode;
  StartEchoServer();
  test::NodePeer asker = Join("0002");
  asker.SendBody(Remote_Request("0002", "0002", kOpen, 1, kOpenData));
  const std::string answer = asker.ReceiveBody();
  ASSERT_TRUE(answer.starts_with("887")) << "its own request is served";
  ASSERT_EQ(answer.substr(3, 4), "0002");

  test::NodePeer forger = Join("0001");
  for (const uint16_t code : {kOpen, kPage, kClose})
    forger.SendBody(
        Remote_Request("0002", "0002", code, 1, code == kPage ? Page_Data() : kOpenData));
  forger.SendBody(test::Message_Part(12, "hecho"));
  ASSERT_EQ(forger.ReceiveBody(), Echoed("hecho"));
  asker.SendBody(test::Message_Part(12, "listo"));
  EXPECT_EQ(asker.ReceiveBody(), Echoed("listo")) << "nothing was sent to it in its name";
  forger.Close();

  const test::RunResult result = Finish(asker);
  EXPECT_THAT(result.log,
              HasSubstr("Remote-file request not taken: its branch is not the link "
                        "that it came over \n\t\t\tsender:  \"0001\"\n\t\t\tsucursal:  \"0002\""));
}

// What a request names is logged as the other texts of peers are, escaped.
TEST_F(Peers, TheNamesInARemoteFileRequestReachTheLogEscaped) {
  const FileHandle served = program.KeyedFile("bonos", {Text("id", 2)}, Key("id"));
  served.Storage().fileCode = kSharedCode;
  StartEchoServer();
  test::NodePeer asker = Join("0002");
  // A group that the server does not have, whose name makes a line and colours the terminal.
  constexpr uint16_t kUnknownGroup = 31000;
  const std::string name = "g\n\t\t\tforjada\x1B[31m";
  const std::string open = ByteWriter().U16(0).U8(0).ZeroTerminated(name).Take();
  asker.SendBody(Remote_Request("0002", "0002", kOpen, 1, open, kUnknownGroup));
  EXPECT_TRUE(asker.ReceiveBody().starts_with("886")) << "it is refused";
  const test::RunResult result = Finish(asker);

  EXPECT_THAT(result.log, HasSubstr(R"(name:  "g\x0A\x09\x09\x09forjada\x1B[31m")"));
  EXPECT_THAT(result.log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(result.log, Not(HasSubstr("\n\t\t\tforjada")));
}

}  // namespace
}  // namespace kiv::builder

// What a receiver makes of transfer pieces that no file of theirs began, and of a name that no file
// should have.
#include <fmt/format.h>

#include "net/transfer/agent_fixture.h"
#include "platform/bytes.h"
#include "platform/code_page.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

enum class Piece : uint32_t { Item = 0, Data = 1, End = 2 };

// A transfer message of node 0001, as docs/file-transfer.md lays it out.
std::string Transfer_Body(Piece kind, uint32_t sequence, std::string_view data = {}) {
  ByteWriter body;
  body.Bytes("884").Bytes("0001").Zeros(1).Write('S').Zeros(4).Zeros(70);
  body.Write('0').U32(16).U32(data.size()).U32(sequence).U32(static_cast<uint32_t>(kind));
  return body.Bytes(data).Take();
}

std::string Item_Text(std::string_view name) {
  return fmt::format("name={};path=;compress=0;path_file_remote=C:\\{};is_directory=0;decompress=0",
                     name, name);
}

void Send_File(test::NodePeer& link, std::string_view name, std::string_view content) {
  link.SendBody(Transfer_Body(Piece::Item, 0, Item_Text(name)));
  link.SendBody(Transfer_Body(Piece::Data, 1, content));
  link.SendBody(Transfer_Body(Piece::End, 2));
}

TEST(TransferPieces, StrayPiecesFailOnceAndANameWithControlBytesIsRefused) {
  RelayedNode receiver{"0002", 3};
  receiver.Start();
  // As after a restart of the receiver, amid a file that it no longer knows.
  for (uint32_t sequence = 7; sequence < 57; ++sequence)
    receiver.link->SendBody(Transfer_Body(Piece::Data, sequence, "perdido"));
  receiver.link->SendBody(Transfer_Body(Piece::End, 57));
  Send_File(*receiver.link, "mal\x1B[2J\x07\xFF", "oculto");
  Send_File(*receiver.link, "bueno", "contenido");
  while (receiver.link->ReceivePacket()) continue;
  receiver.link->Close();

  const test::RunResult result = receiver.running->Finish();
  EXPECT_THAT(result.printed, ElementsAre("106", "106", "61"));
  EXPECT_EQ(Read_File(receiver.installation / "bueno"), "contenido");
  for (const auto& entry : fs::recursive_directory_iterator(receiver.base)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("mal")) << entry.path();
  }
}

// Names are Windows-1252: 0xFF is a letter, and the bytes that the page leaves unassigned stand for
// the C1 controls, which a terminal that shows the folder obeys as it obeys ESC.
TEST(TransferPieces, ANameIsRefusedForItsControlsAndPlacedWithItsLetters) {
  struct Case {
    std::string name;
    bool placed;
  };
  const std::vector<Case> cases = {
      {"caf\xFF", true}, {"se\xF1or\x9F", true}, {"osc\x9Dtitulo", false}, {"dcs\x90q", false},
      {"ri\x8D", false}, {"ss3\x8F", false},     {"x\x81", false},         {"del\x7F", false}};
  RelayedNode receiver{"0002", static_cast<int>(cases.size())};
  receiver.Start({"QZLOG=1", "QZ_LOG_DETAIL=R"});
  for (const Case& each : cases) Send_File(*receiver.link, each.name, "contenido");
  while (receiver.link->ReceivePacket()) continue;
  receiver.link->Close();

  const test::RunResult result = receiver.running->Finish();
  std::vector<std::string> expected;
  for (const Case& each : cases) expected.emplace_back(each.placed ? "61" : "106");
  EXPECT_EQ(result.printed, expected);
  for (const Case& each : cases) {
    EXPECT_EQ(fs::exists(receiver.installation / To_Utf8(each.name)), each.placed) << each.name;
  }
  // The trace names a refused file as the log shows every text of a peer.
  EXPECT_THAT(result.log, HasSubstr(R"(Recepcion del archivo: osc\x9Dtitulo,)"));
  for (const char* raw : {"osc\x9D", "osc\xC2\x9D"}) EXPECT_THAT(result.log, Not(HasSubstr(raw)));
}

}  // namespace
}  // namespace kiv::builder

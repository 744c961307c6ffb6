/*
 * Checks what a program's sends put on the wire: the body with its parts and trailer, the list of
 * receivers, the priority, and the changes made by before-send procedures, field texts and
 * sealing. The test mostly plays the server, reads the packets and compares them byte for byte.
 * Messages are given their special properties through Def() before the program is launched. The
 * last test reads the frame counters that the program itself reports.
 */
#include "net/messages/node_fixture.h"
#include "net/security/envelope.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using test::Message_Part;
using testing::ElementsAre;

using Sending = NodeFixture;

TEST_F(Sending, PartsGroupsAndPrioritiesReachTheWire) {
  const auto order = program.Message(12, {Text("codigo", 3)});
  const auto note = program.Message(13, {Text("texto", 4)});
  note.Def().priority = 20;
  const Expr nodes = program.Variable(Text("equipos", 4).Array(4));
  test::NodePeer server = StartAsClient([&](Code& code) {
    code.Set(order["codigo"], "ABC");
    code.Set(nodes[1], "CLI1");
    code.Set(nodes[2], "CLI2");
    // Element 3 stays empty and ends the list, so CLI4 does not appear among the receivers.
    code.Set(nodes[4], "CLI4");
    Send(code, order, "$");
    Send(code, {order, {note, "otro valor"}}, {{nodes}, {"xyz", "GR"}});
    // Puts nothing on this link: the packet read after the two-part one has priority 5 and so
    // comes from the send below.
    Send(code, {order}, {{"CLI1"}, {"hoja", "XL"}});
    Send(code, note, "CLI1", 5);
  });

  // The 6 after the bracket counts the three digits and "ABC". The extension gives one name of
  // four characters, and "$" has become ME00, the server's own name.
  EXPECT_EQ(server.ReceivePacket()->Bytes(),
            (test::WirePacket{"012ABC]\6\0"s, "0007", 60, "PU\1\0\4\0ME00"s}.Bytes()));
  const test::WirePacket both = server.ReceivePacket().value();
  EXPECT_EQ(both.body, Message_Part(12, "ABC") + Message_Part(13, "otro valor"));
  // Counts and widths come low byte first: two names of four characters, then one group of three.
  EXPECT_EQ(both.extension, "PU\2\0\4\0CLI1CLI2GR\1\0\3\0xyz"s);
  // The parts have the priorities 60 and 20, and the packet goes with the lower number. A priority
  // given in the send, as the 5 below, replaces that of the message.
  EXPECT_EQ(both.priority, 20);
  EXPECT_EQ(server.ReceivePacket()->priority, 5);
  Finish(server);
}

TEST_F(Sending, WhatTheBeforeSendProcedureChangesTravelsButDoesNotStay) {
  const auto order = program.Message(12, {Text("estado", 5)});
  order.Def().beforeSend = program.Compile([&](Code& code) {
    // Retry refuses the send, which raises error 3029. The OnError in the start procedure covers
    // it, so the program goes on to send "bueno".
    code.If(order["estado"] == "malo", [&] { code.Emit(Opcode::Retry); });
    code.Set(order["estado"], "firma");
  });
  test::NodePeer server = StartAsClient([&](Code& code) {
    code.OnError(3029, 3029, 6);
    code.Set(order["estado"], "malo");
    Send(code, order, "$");
    code.Set(order["estado"], "bueno");
    Send(code, order, "$");
    code.Print(order["estado"]);
    code.Set(order["estado"], "otro");
    // Brings back the "bueno" that was last sent, in place of the "otro" set just before, so both
    // prints agree.
    code.Emit(Opcode::KeepMessage);
    code.Print(order["estado"]);
  });
  EXPECT_EQ(server.ReceiveBody(), Message_Part(12, "firma"));
  const test::RunResult result = Finish(server);
  EXPECT_THAT(result.printed, ElementsAre("bueno", "bueno"));
  EXPECT_THAT(result.log, testing::HasSubstr("before-send procedure refused"));
}

TEST_F(Sending, FieldTextsTravelShortAndBrokenOnesAreNotHandled) {
  const auto quote = program.Message(
      20, {Text("tipo", 2), Text("nombre", 10), Int16("cantidad"), Text("notas", 4).Array(2)});
  quote.Def().flags = MessageDef::kFieldTexts;
  // The first item keeps its fixed two bytes, and the items after it end with a backquote each.
  quote.Def().fixedLength = 2;
  quote.Def().firstVariableItem += 1;
  On_Arrival(program, quote, [&](Code& code) {
    code.Print(Join({quote["nombre"], "/", quote["cantidad"], "/", quote["notas"][2]}));
    Send(code, quote, "$");
  });
  test::NodePeer server = StartAsClient();
  // Reads as T and a zero, "AB", the number 96 in two bytes, an empty first note and "full". The
  // number is taken by its size, or its first byte would pass for an end mark.
  const std::string texts = "T\0AB``\0``full`"s;  // 96 is itself a backquote
  // Fifteen characters do not fit the ten of "nombre", and the next body lacks its end mark.
  // Neither may reach the handler, so the first answer is to the third body.
  server.SendBody(Message_Part(20, "T\0demasiado largo`"s));
  server.SendBody(Message_Part(20, "T\0sin cierre"s));
  server.SendBody(Message_Part(20, texts));
  EXPECT_EQ(server.ReceiveBody(), Message_Part(20, texts));
  EXPECT_THAT(Finish(server).printed, ElementsAre("AB/96/full"));
}

TEST_F(Sending, ASealedMessageIsSealedWhenRoutedAndOpenedOnlyFromTheServer) {
  const auto secret = program.Message(30, {Text("claro", 2), Text("oculto", 8)});
  secret.Def().flags = MessageDef::kSealed;
  secret.Def().clearLength = 2;
  On_Arrival(program, secret, [&](Code& code) { Send(code, secret, Sender()); });
  test::NodePeer server = StartAsClient();
  const std::string plain = Message_Part(30, "okreservas");
  std::string sealed = plain;
  SealMessage(0, sealed, EnvelopeType::Keyed, 5);

  server.SendBody(sealed);
  std::string answer = server.ReceiveBody();
  // The number and the two clear characters stay readable, and the sealed part starts after them.
  EXPECT_THAT(answer, testing::StartsWith("030ok\xEA\xEB"));
  EXPECT_TRUE(OpenMessage(answer, EnvelopeType::Keyed, 5));
  EXPECT_EQ(answer, plain);

  test::NodePeer local(test::TcpPeer::Connect(port), "0001");
  local.SendBody(sealed);
  // From a local node the sealed bytes are taken as they are: the fields hold 2 + 8 characters, so
  // ten bytes after the number come back, unsealed.
  EXPECT_EQ(local.ReceiveBody(), Message_Part(30, sealed.substr(3, 10)));
  local.Close();
  Finish(server);
}

// The counters go from the start of the link, whose greetings count too.
TEST_F(Sending, TheStatusLineCountsTheDataFramesEachWay) {
  const auto order = program.Message(12, {Text("codigo", 3)});
  On_Arrival(program, order, [&](Code& code) {
    code.Print(Builtin(Fn::DatosTcp, {"ME00"}));
    Send(code, order, "$");
    Send(code, order, "$");
  });
  test::NodePeer server = StartAsClient();
  for (int round = 0; round < 2; ++round) {
    server.SendBody(Message_Part(12, "XYZ"));
    // Both answers are read before the next round, so the two sends are counted when the second
    // line is printed.
    server.ReceiveBody();
    server.ReceiveBody();
  }
  const std::vector<std::string> printed = Finish(server).printed;
  ASSERT_EQ(printed.size(), 2u);
  const std::string zero = fmt::format("{:10}", 0);
  const auto counter = [](const std::string& line, int field) {
    // Five digits come first, then columns ten wide, so field 3 starts at 35 and field 4 at 45.
    // stoi skips the blanks on the left.
    return std::stoi(line.substr(5 + field * 10, 10));
  };
  for (const std::string& line : printed) {
    ASSERT_EQ(line.size(), 5 + 9 * zero.size() + 20) << line;
    EXPECT_EQ(line.substr(0, 35), "00000" + zero + zero + zero);
    EXPECT_EQ(line.substr(55, 10), zero);
    EXPECT_EQ(line.substr(95), std::string(20, ' '));
  }
  // Only differences are compared, because the greetings are in the totals. The line is printed
  // before its round's answers, so the two sends between the prints are those of the first round.
  EXPECT_EQ(counter(printed[1], 3) - counter(printed[0], 3), 2) << "data frames sent";
  EXPECT_EQ(counter(printed[1], 4) - counter(printed[0], 4), 1) << "data frames received";
}

}  // namespace
}  // namespace kiv::builder

/*
 * Checks what a running program does with the bytes that come over its links: how bodies are cut
 * into messages, which handler runs and when, and what becomes of events, raw records and
 * malformed input. The tests mostly act as the server of the program, or connect to its port as
 * local nodes, and judge by what it prints, logs and sends back. Where a handler or a reservation
 * must be in place before the test sends, the program first sends a message as a signal and the
 * test waits for it.
 */
#include <thread>

#include "builder/forms.h"
#include "net/messages/node_fixture.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using test::Message_Part;
using testing::ElementsAre;
using testing::HasSubstr;

using Receiving = NodeFixture;

// All parts of a body are stored before the handler runs: the first line already shows "dema",
// which is the later part 13 cut to its four characters. Part 500 has no definition and is passed
// over without harm to its neighbours.
TEST_F(Receiving, PartsAreStoredAndOnlyAFittingTrailerCounts) {
  const auto first = program.Message(12, {Text("texto", 12)});
  const auto second = program.Message(13, {Text("texto", 4)});
  On_Arrival(program, first, [&](Code& code) {
    code.Print(Join({Sender(), ":", first["texto"], ":", second["texto"], ":",
                     Builtin(Fn::CodigoEquipo, {U8(0), U16(12)})}));
  });
  test::NodePeer server = StartAsClient();
  server.SendBody(Message_Part(12, "uno") + Message_Part(500, "nadie") +
                  Message_Part(13, "demasiado"));
  // Neither this undefined message nor the two bytes that follow it may print a line or break the
  // link for the next body.
  server.SendBody(Message_Part(42, "sin definir"));
  server.SendBody("xx");
  // Written by hand without a trailer. The bracket inside the text is not followed by a fitting
  // length, so it stays part of the text. Message 13 keeps "dema" from the body before.
  server.SendBody("012a[1]zz");
  EXPECT_THAT(Finish(server).printed, ElementsAre("ME00:uno:dema:ME00", "ME00:a[1]zz:dema:ME00"));
}

TEST_F(Receiving, TheProgramWideHandlerSeesTheServersMessagesFirst) {
  const auto order = program.Message(12, {Text("texto", 4)});
  const Expr content = program.Variable(Text("contenido", 4));
  const auto show = [&](Code& code, const char* label) {
    code.Set(content, Builtin(Fn::ContenidoMensaje));
    code.Print(Join({label, content}));
  };
  On_Arrival(program, order, [&](Code& code) { show(code, "llegada:"); });
  test::NodePeer server = StartAsClient([&](Code& code) {
    code.OnMessage([&] { show(code, "general:"); });
    // Tells the test that the general handler is set. Without this signal "hola" could arrive
    // before it.
    Send(code, order, "$");
  });
  server.ReceiveBody();
  server.SendBody(Message_Part(12, "hola"));
  const std::vector<std::string> printed = Finish(server).printed;
  // The arrival handler runs second and finds the content empty. Later lines are left out, since
  // the farewell may pass the general handler too.
  EXPECT_THAT(std::span(printed).first(2), ElementsAre("general:hola", "llegada:"));
}

TEST_F(Receiving, MessagesWaitWhileTheirResourceIsReserved) {
  program.Header().resourcePerMessage = true;
  const auto held = program.Message(12, {Text("texto", 4)});  // the third, so resource 2
  const auto release = program.Message(13, {Byte("nada")});
  On_Arrival(program, held, [&](Code& code) { code.Print(held["texto"]); });
  On_Arrival(program, release, [&](Code& code) {
    code.Print("suelta");
    code.Release(2);
  });
  test::NodePeer server = StartAsClient([&](Code& code) {
    // Reserved before the signal is sent, so neither text can slip through. Message 13 has another
    // resource, so it overtakes the two that wait, and its handler lets them go in the order they
    // came.
    code.Reserve(2);
    Send(code, release, "$");
  });
  server.ReceiveBody();
  server.SendBody(Message_Part(12, "uno"));
  server.SendBody(Message_Part(12, "dos"));
  server.SendBody(Message_Part(13, ""));
  EXPECT_THAT(Finish(server).printed, ElementsAre("suelta", "uno", "dos"));
}

TEST_F(Receiving, EventsAreBroadcastAndOccurOnOtherNodes) {
  const uint16_t shared = program.Event(true);
  const auto go = program.Message(12, {Byte("nada")});
  On_Arrival(program, go, [&](Code& code) { code.Raise(shared); });
  test::NodePeer server = StartAsClient([&](Code& code) {
    code.OnEvent(shared, [&] { code.Print("ocurre"); });
    Send(code, go, "$");
  });
  server.ReceiveBody();
  test::NodePeer local(test::TcpPeer::Connect(port), "0001");
  local.SendBody(Message_Part(12, ""));
  const test::WirePacket event = local.ReceivePacket().value();
  // E and nine zeros make ten bytes. The s suffix is needed, as a plain literal would end at the
  // first zero.
  EXPECT_EQ(event.body, "E\0\0\0\0\0\0\0\0\0"s);
  EXPECT_EQ(event.priority, 1);
  local.SendBody(event.body);
  local.SendBody(Message_Part(farewell.Number(), ""));
  // The farewell makes the program close the link, so reading "(closed)" next proves that nothing
  // was sent in between. The event still occurred in the program, which gives the second "ocurre".
  EXPECT_EQ(local.ReceiveBody(), "(closed)") << "an event that came is not passed on";
  local.Close();
  server.Finish();
  EXPECT_THAT(running->Finish().printed, ElementsAre("ocurre", "ocurre"));
}

TEST_F(Receiving, RawRecordsArriveAsMessage880WithoutATrailerSearch) {
  const auto record = program.Message(880, {Binary("datos", 8)});
  program.Header().networkFlags = kDirectNode;
  On_Arrival(program, record, [&](Code& code) {
    Send(code, record, "MERC");
    code.Finish();
  });
  program.Start([&](Code& code) {
    Connect(code, {"MERC", Address(listener.Port()), "free"});
    Serve(code);
  });
  Launch();
  test::TcpPeer market = listener.Accept();
  // The record ends like a trailer that would fit: the three digits of 880 and the five letters of
  // "datos" make 8, the number after the bracket. It must still come back whole, all eight bytes.
  market.Send("datos]\x08\0"s);
  EXPECT_EQ(market.ReceiveAll(), "datos]\x08\0"s);
}

TEST_F(Receiving, TextsAreLoggedAndUnservedEventsReachTheProgram) {
  const auto tableEvent = program.Message(888, {Text("datos", 10)});
  On_Arrival(program, tableEvent, [&](Code& code) { code.Print(tableEvent["datos"]); });
  test::NodePeer server = StartAsClient();
  // The two bytes after CLI1 are a number with its low byte first, 0x20 and 0, which the log shows
  // as (32).
  server.SendBody("883CLI1\x20\0aviso del servidor\0"s);
  // A table event of 19 bytes for a table that the program does not have.
  server.SendBody("888tabla]" + std::string(13, '\0'));
  server.SendBody("899" + std::string(36, '\0') + "Rsecreta");
  // Bodies that stop right after their number or letter. The program must outlive them, which
  // Finish checks by its exit code and its empty error output.
  for (const char* stub : {"883", "884", "887", "899", "E", "S"}) server.SendBody(stub);
  const test::RunResult result = Finish(server);
  EXPECT_THAT(result.printed, ElementsAre(testing::StartsWith("tabla]")));
  EXPECT_THAT(result.log, HasSubstr("CLI1 aviso del servidor. (32)"));
  EXPECT_THAT(result.log, HasSubstr("Su browser ha hecho un requerimiento ilegal : secreta"));
}

// At one message for each tick of the window's clock, this would run out of time.
TEST_F(Receiving, MessagesWakeAProgramThatWaitsInItsWindow) {
  const auto echo = program.Message(12, {Text("texto", 4)});
  On_Arrival(program, echo, [&](Code& code) { Send(code, echo, "$"); });
  const auto form = Form(program, "mesa", "Mesa");
  program.Start([&](Code& code) {
    Connect(code, {"$", Address(listener.Port()), "NOCRYPT"});
    Display(code, form);
  });
  Launch({.windows = true});
  test::NodePeer server(listener.Accept(), "ME00");
  // Each message waits for the echo of the one before, so the 3000 rounds cannot be handled in
  // batches. The numbers start at 1000 to fill the four characters of the field.
  for (int i = 1000; i < 4000; ++i) {
    server.SendBody(Message_Part(12, std::to_string(i)));
    ASSERT_EQ(server.ReceiveBody(), Message_Part(12, std::to_string(i)));
  }
  server.SendBody(Message_Part(farewell.Number(), ""));
  server.Finish();
  EXPECT_EQ(running->Finish().exitCode, 0);
}

TEST_F(Receiving, TwoHundredLinksLoseAndReorderNothing) {
  constexpr int kLinks = 200;
  constexpr int kMessages = 1000;
  const auto tick = program.Message(12, {Int32("enlace"), Int32("numero")});
  const Expr last = program.Variable(Int32("ultimo").Array(kLinks));
  const Expr faults = program.Variable(Int32("fallos"));
  On_Arrival(program, tick, [&](Code& code) {
    // Counts up before comparing, so each link expects 1, 2, 3 and so on. If 5 were lost, the
    // counter would stand at 5 when 6 came, and every later message of that link would be a fault
    // too.
    code.Increment(last[tick["enlace"]]);
    code.If(last[tick["enlace"]] != tick["numero"], [&] { code.Increment(faults); });
    // The last message of a link is answered with the count of faults so far over all links, so
    // each client expects four zero bytes.
    code.If(tick["numero"] == kMessages, [&] { Send(code, {tick, faults}, Sender()); });
  });
  program.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    Serve(code);
  });
  Launch();

  std::vector<std::jthread> clients;
  for (int link = 1; link <= kLinks; ++link) {
    clients.emplace_back([this, link] {
      const std::string code = fmt::format("{:04}", link);
      test::NodePeer client(test::TcpPeer::Connect(port), code);
      std::string frames;
      for (int number = 1; number <= kMessages; ++number) {
        frames +=
            test::WirePacket{Message_Part(12, ByteWriter().I32(link).I32(number).View()), code}
                .Frame();
      }
      // All thousand frames go out in one piece, so the program has to cut them apart itself.
      client.Send(frames);
      EXPECT_EQ(client.ReceiveBody(), Message_Part(12, "\0\0\0\0"s)) << code;
    });
  }
  // Destroying a jthread joins it, so all clients have their answers before the farewell is sent.
  clients.clear();
  // The clients use the names 0001 to 0200, so 0999 cannot clash with them.
  test::NodePeer operatorConsole(test::TcpPeer::Connect(port), "0999");
  Finish(operatorConsole);
}

}  // namespace
}  // namespace kiv::builder

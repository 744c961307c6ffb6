// HTML pages, with the test as the browser gateway.
#include "builder/fields.h"
#include "builder/network.h"
#include "platform/bytes.h"
#include "report_fixture.h"
#include "support/servers/node_peer.h"

namespace kiv::builder {
namespace {

using namespace testing;

constexpr uint32_t kClient = 0x0A000001;
constexpr uint16_t kPort = 4000;
constexpr size_t kLetterOffset = 39;

class Html : public ReportFixture {
 protected:
  Html() {
    program.Header().networkFlags = kServerNode;
    test::Set_Variable("no_proxy", "*");
    Write(files.printers, {{3, "PRN"}, {6, "S"}, {7, "salida.txt"}, {8, "matriz"}});
    Write(files.models, {{3, "matriz"}, {6, "\\27E"}, {22, "\\27M"}});
  }

  // Answers the first page, which the program sends once the gateway has connected.
  std::string Start() {
    const MessageHandle notice = Net_Event_Message(program);
    On_Arrival(program, notice, [&](Code& code) {
      code.If(notice["evento"] == kConnectedEvent && notice["equipo"] == "9009",
              [&] { Present(code, page, kClient, kPort); });
    });
    program.Start([&](Code& code) {
      Name_Node(code, "ME00");
      Listen(code, "NOCRYPT");
      code.Print("listo");
      Serve(code);
    });
    const uint16_t port = test::Free_Port();
    running = installation.Start(program, {.environment = {fmt::format("QZLPORT={}", port)}});
    EXPECT_TRUE(running->WaitForPrinted("listo"));
    gateway.emplace(test::TcpPeer::Connect(port), "9009");
    gateway->SendBody(ByteWriter().Bytes("000").U32(kClient).U16(kPort).Zeros(30).Take());
    requests.emplace(test::TcpPeer::Connect(port), "0001");
    return Answer();
  }

  std::string Get(std::string_view path, uint16_t port = kPort) {
    ByteWriter body;
    body.Bytes("899").U32(kClient).U16(port).Zeros(30).Bytes("RGET ").Bytes(path).Bytes(
        " HTTP/1.0");
    requests->SendBody(body.Take());
    return Answer();
  }

  // The letter, and the pieces put together.
  std::string Answer() {
    std::string answer;
    while (const auto packet = gateway->ReceivePacket()) {
      if (!packet->body.starts_with("890")) continue;
      ByteReader body(packet->body);
      const char letter = static_cast<char>(body.Seek(kLetterOffset).U8());
      const size_t total = body.U16();
      answer += body.Bytes(body.U16());
      if (answer.size() >= total) return letter + answer;
    }
    return "(closed)";
  }

  ReportHandle page = Report(program, "pagina").ToPrinter();
  std::unique_ptr<test::RunningProgram> running;
  // All that comes over the gateway's own link only names clients, so requests take another.
  std::optional<test::NodePeer> gateway;
  std::optional<test::NodePeer> requests;
};

TEST_F(Html, ALinkInATableLeadsBackToItsRecordWhileThatExists) {
  WriteTrades(5);
  Write(files.styles, {{3, "REPORTE"}, {4, "literal"}, {21, 12}, {28, "S"}});
  const ReportHandle detail =
      Report(program, "detalle").ToPrinter(page.Container().output.Reader().U16());
  detail.Band(BandKind::Body, 1, 20).Control(ObjectKind::Literal, 1, 1).Shows(trades["numero"]);
  const ReportHandle block = page.Block(trades, 40, 4);
  Titled(block.Field(1, 1, trades["nombre"]), "Bono");
  Linked(Titled(block.Field(1, 21, trades["numero"]), "N"), [&](Code& code) {
    Present(code, detail);
    code.Delete(trades);
  });
  program.Start([&](Code& code) {
    code.Read(trades, First());
    code.Set(trades["nombre"], "<a&\">");
    code.Rewrite(trades);
    ProcessObject(code, detail);  // so that its style is first loaded for the printer
  });

  const std::string html = Start();
  EXPECT_THAT(html,
              AllOf(StartsWith("R<HTML>\r\n"), HasSubstr("action=\"/kiv/_100\""),
                    HasSubstr("<COL width=25.00%>\r\n<COL align=right>\r\n<TR>\r\n<TH qx"),
                    HasSubstr("<TD>\r\n&lt;a&amp;&quot;&gt;</TD>"),
                    HasSubstr("HREF=\"/kiv/_103\">\r\n  3</A>\r\n</TD>"), Not(HasSubstr("_104")),
                    HasSubstr("</TR>\r\n</TABLE>"), EndsWith("</BODY>\r\n</HTML>\r\n")));
  EXPECT_THAT(Get("/kiv/_102"),
              AllOf(HasSubstr("  2</SPAN>"), HasSubstr(" b "), Not(HasSubstr("\\27"))));
  EXPECT_THAT(Get("/kiv/_102"), StartsWith("EEl registro de su requerimiento ya no existe.(err="));
  EXPECT_EQ(Get("/kiv/_101", kPort + 1), "ESu requerimiento es extempor\xE1neo");
  EXPECT_EQ(Get("/kiv/_100"), "ENo se pudo atender su requerimiento (err=1)");
  EXPECT_THAT(test::Read_File(installation / "salida.txt"), Not(HasSubstr("HTML")));
}

TEST_F(Html, AFormStoresItsValuesAndRunsTheHandlersOfItsButtons) {
  const Expr name = program.Variable(Text("nombre", 12));
  const Expr amount = program.Variable(Decimal("monto", 5));
  const Expr urgent = program.Variable(Int16("urgente"));
  const Expr side = program.Variable(Text("lado", 1));
  Write(files.htmlStyles,
        {{3, "REPORTE"}, {4, "literal"}, {22, "<B>"}, {23, "</B>"}, {24, "<I>"}, {25, "</I>"}});
  // Without a style of their own, the others take the pitch of the page's format: 120 / 8.
  Write(files.formats, {{3, "REPORTE"}, {4, 11.0}, {5, 8.0}, {6, 8}});
  const ReportHandle form = page.Band(BandKind::Body, 6, 40);
  form.Literal(1, 1, "Orden<HR>");
  form.Field(2, 1, name);
  form.Field(3, 1, amount);
  FieldHandle(form.Field(4, 1, side)).List({{"C", "Compra"}, {"V", "Venta & corto"}});
  const ObjectHandle radio = form.Control(ObjectKind::RadioButton, 5, 1).Says("Urgente");
  radio.OnKey(511, [&](Code& code) { code.Set(urgent, 1); });
  radio.Item().checkCondition = program.Expression(urgent);
  form.Control(ObjectKind::PushButton, 6, 1).Says("Enviar").OnKey(511, [&](Code& code) {
    Present(code, page);
  });

  EXPECT_THAT(Start(),
              AllOf(HasSubstr("<B><I>Orden<HR></I></B></SPAN>"), Not(HasSubstr("checked")),
                    HasSubstr(R"(value="Enviar" type="submit" name="_105" ft="Arial" ftsz=15)"),
                    HasSubstr(R"(<SPAN qx ft="Arial" ftsz=10)")));
  EXPECT_THAT(Get("/kiv/_100?_101=a+%22b%22&_102=15&_103=V&rb_1=_104&_105=Enviar"),
              AllOf(HasSubstr(R"(value="a &quot;b&quot;" type="text")"), HasSubstr(R"(value="15")"),
                    HasSubstr(R"(<OPTION value="V" SELECTED>Venta &amp; corto</OPTION>)"),
                    HasSubstr(R"(type="radio" checked name="rb_1")")));
  EXPECT_EQ(Get("/kiv/_100?_102=%3Cx%3E&_105=Enviar"), "EEl valor '&lt;x&gt;' no es permitido");
  EXPECT_FALSE(fs::exists(installation / "salida.txt"));
}

}  // namespace
}  // namespace kiv::builder

// HTML pages, with the test as the browser gateway.
#include "html_fixture.h"

namespace kiv::builder {
namespace {

using namespace testing;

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
                    HasSubstr(R"(value="Enviar" type="submit" name="_105_105" ft="Arial" ftsz=15)"),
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

// The names under which an HTML form's elements come back.
#include "rz/html_fixture.h"

namespace kiv::builder {
namespace {

using namespace testing;

// The four elements, added from row 1 down to row 4, get the numbers 101 to 104, and each name
// holds its number twice.
TEST_F(Html, AFormNamesEachElementByItsNameAndItsNumber) {
  const Expr name = program.Variable(Text("nombre", 12));
  const Expr side = program.Variable(Text("lado", 1));
  const Expr urgent = program.Variable(Int16("urgente"));
  const ReportHandle form = page.Band(BandKind::Body, 4, 40);
  form.Field(1, 1, name);
  FieldHandle(form.Field(2, 1, side)).List({{"C", "Compra"}, {"V", "Venta"}});
  form.Control(ObjectKind::CheckBox, 3, 1).Says("Urgente").OnKey(511, [&](Code& code) {
    code.Set(urgent, 1);
  });
  form.Control(ObjectKind::PushButton, 4, 1).Says("Enviar").OnKey(511, [&](Code& code) {
    Present(code, page);
  });

  EXPECT_THAT(Start(), AllOf(HasSubstr(R"(type="text" name="_101_101")"),
                             HasSubstr(R"(<SELECT qx name="_102_102")"),
                             HasSubstr(R"(type="checkbox" name="_103_103")"),
                             HasSubstr(R"(type="submit" name="_104_104")")));
  // The query sends the names back with values. Naming the button, _104_104, runs its OnKey code,
  // which presents the page again, so Ana and the SELECTED on V show that both values reached
  // their variables. The check box is left out, as browsers do with one that is not ticked.
  EXPECT_THAT(Get("/kiv/_100?_101_101=Ana&_102_102=V&_104_104=Enviar"),
              AllOf(HasSubstr(R"(value="Ana" type="text")"),
                    HasSubstr(R"(<OPTION value="V" SELECTED>Venta</OPTION>)")));
}

}  // namespace
}  // namespace kiv::builder

/*
 * Runs the built-in functions that ask about windows or act on them, from small programs assembled
 * with ProgramBuilder, and checks what they answer. One case compares a long list of calls with
 * their expected text, one reads such answers from the trace log, and the others look at what a
 * LiveProgram printed, two of them after pressing keys. In the long list the windows keep their
 * state from step to step, so a step moved elsewhere can get another answer.
 */
#include <gmock/gmock.h>

#include <QImageReader>

#include "kiv/controls/block/table_fixture.h"
#include "kiv/controls/field/entry_form.h"
#include "kiv/forms/window_flags.h"
#include "support/calls/calls.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(WindowBuiltins, AnswerForOpenAndClosedWindows) {
  ProgramBuilder program;
  const FormHandle main = Form(program, "principal", "Principal");
  const FormHandle other = Form(program, "otra", "Otra");
  const Expr x = program.Variable(Decimal("x", 4, 0));
  const Expr marks = program.Variable(Int16("marcas").Array(2));
  // titulo holds six characters, so the title Principal comes back as Princi. Being the key, it
  // also puts Otra first when the records are read.
  const auto windows =
      program.MemoryFile("ventanas", {Text("titulo", 6), Text("id", 12)}, Key("titulo"));
  const auto order = [](int target, const Operands& which, int message) {
    return Builtin(Fn::OrdenObjeto, {U8(0), U8(target), which, 0, 0, message});
  };
  const Expr narrow = Builtin(Fn::LongitudPixels, {"iii"});

  test::Installation installation;
  test::Expect_Calls(
      installation, program,
      {
          {narrow, "0"},
          {Body([&](Code& code) { Display(code, main); }), ""},
          {narrow > 0 && narrow < Builtin(Fn::LongitudPixels, {"WWW"}), "1"},
          {{Builtin(Fn::EsVisible, {main}), Builtin(Fn::EsVisible, {other})}, "1|0"},
          {{Builtin(Fn::TiempoUltimaTecla, {other}), Builtin(Fn::Columna, {other})}, "86400|-1"},
          {Builtin(Fn::Celda, {main}), "empt"},
          // These go on when their answer cannot be stored.
          {Body([&](Code& code) {
             for (const Expr& asked :
                  {Builtin(Fn::EsVisible, {main}), Builtin(Fn::EsActiva, {main}),
                   Builtin(Fn::Columna, {main}), Builtin(Fn::Celda, {main}),
                   Builtin(Fn::Seleccionados, {U16(9)})}) {
               // marcas has two elements, so no answer can go into marks[3]. Each of the five
               // assignments raises 3100 and the loop still goes on, which gives five errors and
               // then sigue.
               code.Set(marks[3], asked);
             }
             code.Print("sigue");
           }),
           Raises(3100) + "|" + Raises(3100) + "|" + Raises(3100) + "|" + Raises(3100) + "|" +
               Raises(3100) + "|sigue"},
          {Builtin(Fn::Seleccionados, {U16(9)}), "0"},
          {Builtin(Fn::PosDimObjeto, {U16(9), 1, 2, 3, 4}), "6511"},
          Given(x, 77),
          {{Builtin(Fn::PosicionClic, {x, x}), x}, "1|77"},
          {Builtin(Fn::EnviarVentana, {"otra", "otra.png"}), "3000"},
          {Builtin(Fn::EnviarVentana, {"principal", "foto.PNG"}), "0"},
          {Builtin(Fn::EnviarVentana, {"principal", "foto.xyz"}), "0"},
          {Builtin(Fn::EnviarVentana, {"principal", "no\\foto.png"}), "3"},
          {Builtin(Fn::EnviarPantalla, {"pantalla.png"}), "0"},
          {Body([&](Code& code) { Display(code, other); }), ""},
          {{Builtin(Fn::EsActiva, {main}), Builtin(Fn::EsActiva, {other})}, "0|1"},
          {Body([&](Code& code) { code.Open(windows); }), ""},
          {Builtin(Fn::ListaVentanas, {windows["titulo"], windows["id"]}), "2"},
          {Body([&](Code& code) {
             code.ForEachRecord(windows, [&] { code.Print(windows["titulo"]); });
           }),
           "Otra|Princi"},
          {order(3, {}, VWM_MODAL_STATE), "4"},
          {Builtin(Fn::OrdenObjeto, {U8(0), U8(1), other, 0,
                                     Expr::Reference({0, 0, 999}, kTruthType), WM_CLOSE + 0}),
           Raises(526)},
          {Builtin(Fn::EsVisible, {other}), "1"},
          {{order(1, {other}, WM_CLOSE), Builtin(Fn::EsVisible, {other})}, "0|0"},
          {{Builtin(Fn::RtfAyuda, {"ma", "nual"}), Builtin(Fn::TopicoAyuda, {"alta"}),
            Builtin(Fn::RtfAyuda, {""})},
           "manual|alta|manual"},
          {Body([&](Code& code) { CloseForm(code, main); }), ""},
      },
      {.windows = true});
  // The content decides here, not the name: foto.xyz holds a BMP, as its ending names no image
  // format, while the upper-case PNG ending is honoured.
  EXPECT_EQ(QImageReader::imageFormat((installation / "foto.PNG").c_str()), "png");
  EXPECT_EQ(QImageReader::imageFormat((installation / "foto.xyz").c_str()), "bmp");
  EXPECT_EQ(QImageReader::imageFormat((installation / "pantalla.png").c_str()), "png");
}

TEST(WindowBuiltins, TraceTheirResultsUnderTheirOwnLabels) {
  ProgramBuilder program;
  Form(program, "principal", "Principal");
  program.Start([](Code& code) {
    // The form is defined but not displayed, so the capture answers 3000, as it does for otra
    // above.
    code.Do(Builtin(Fn::EnviarVentana, {"principal", "foto.png"}));
    code.Do(Builtin(Fn::PosDimObjeto, {U16(9), 1, 2, 3, 4}));
    code.Do(Builtin(Fn::CambiarAtributo, {"EXCEL", 0}));
  });
  const std::string log = test::Run(program, {.trace = "D"}).log;
  EXPECT_THAT(log, HasSubstr("[NOMB_ARCHIVO = ] [foto.png] [RESULTADO    = ]  3000 "));
  EXPECT_THAT(log, HasSubstr("[ALTO= ]  1 [RESULTADO= ]  6511 "));
  EXPECT_THAT(log, HasSubstr("[EXCEL] [0] [RESULTADO = ]  1"));
}

TEST(WindowBuiltins, AFramelessFormChangesItsOwnBorder) {
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  const FormHandle note = Form(program, "nota", "Nota").OpenAtStart();
  // The flag has to be set before LiveProgram takes the program, so that the form opens without a
  // frame.
  note.Attr().lookFlags |= window_flags::kFrameless;
  Before(note, Phase::OpenFiles, [](Code& code) {
    // The two upper-case names answer 0 and take the 12; the same name in lower case and EXCEL
    // answer 1.
    for (const char* attribute : {"RADIO_VOLATIL", "BORDE_VOLATIL", "radio_volatil", "EXCEL"}) {
      code.Print(Builtin(Fn::CambiarAtributo, {attribute, 12}));
    }
  });
  test::LiveProgram app(program);
  EXPECT_THAT(app.Printed(), ElementsAre("0", "0", "1", "1"));
  EXPECT_EQ(app.Form(note).GetFramelessLook().cornerRadius, 12);
  EXPECT_EQ(app.Form(note).GetFramelessLook().border, Colour{12});
}

TEST(WindowBuiltins, GiveAndMoveTheCurrentRowOfAFormsTable) {
  OrderTable t;
  t.Fill();
  const FormHandle closed = Form(t.program, "cerrada", "Cerrada");
  t.form.OnKey(VK_F2, [&](Code& code) {
    code.Print(Builtin(Fn::Fila, {t.form}));
    // A second operand moves the table to that row: the answer goes from 0001 to 0003 and the
    // current row ends as the third record, CCC with 20.
    code.Print(Builtin(Fn::Fila, {t.form, "0003"}));
    // A form that is not open gives an empty text, which the brackets make visible as [].
    code.Print(Join({"[", Builtin(Fn::Fila, {closed}), "]"}));
    code.Print(Builtin(Fn::EsRefresco));
  });
  t.Start();
  t.app->Press(VK_F2);
  EXPECT_THAT(t.app->Printed(), ElementsAre("0001", "0003", "[]", "0"));
  EXPECT_EQ(t.CurrentRow(), "CCC|20");
}

using ChangeIndicator = EntryForm;

TEST_F(ChangeIndicator, TellsTheChecksWhetherTheTypedValueDiffersFromTheOldOne) {
  const Expr price = Variable(Int16("precio"), 5);
  const FieldHandle field = Field(price).Validated(Printing(Builtin(Fn::SiCambia)));
  Field(Text("otro", 4));
  Open();
  // "07" is stored, as its text differs from the one shown, but it leaves the value as it was.
  for (const char* typed : {"7", "07", "8"}) {
    app->Type(typed);
    app->Press(VK_TAB);
    // Shift+Tab returns to precio for the next text. From 5, typing 7 answers 1, 07 is the same
    // number and answers 0, and 8 answers 1 again.
    app->Press(VK_TAB, test::kShift);
  }
  EXPECT_THAT(app->Printed(), ElementsAre("1", "0", "1"));
  EXPECT_EQ(Stored(field), "8");
}

}  // namespace
}  // namespace kiv::builder

// A form that enters records into the file it is bound to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/fields.h"
#include "kiv/controls/field/campo.h"
#include "kiv/controls/picture_edit/pic_edit.h"
#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/interpreter/phases.h"
#include "qz/program/object_registry.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A record that the file refuses stays on the form, as typed, for the user to put right; only a
// stored one makes room for the next.
TEST(RecordEntry, ARefusedRecordStaysOnTheFormForTheUserToPutRight) {
  ProgramBuilder program;
  const FileHandle clients =
      program.KeyedFile("clientes", {Text("rut", 4), Text("nombre", 8)}, Key("rut"));
  clients.OpenAtStart();
  // Takes the code 0001, so that entering it again is refused as a duplicate key.
  program.Start([&](Code& code) { code.Write(clients, {"0001", "Ana"}); });
  const FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
  main.OnKey(VK_F9, [&](Code& code) {
    code.ForEachRecord(clients, [&] { code.Print(clients["nombre"]); });
  });
  const FormHandle form = Form(program, "ficha", "Ficha", 4, 30);
  form.BoundTo(clients);
  const FieldHandle code = Entry(form, 1, 12, clients["rut"]);
  const FieldHandle name = Entry(form, 2, 12, clients["nombre"]);
  test::LiveProgram app(program);
  // The edit's text is trimmed and turned into UTF-8 to compare with the literals.
  const auto shown = [&](const FieldHandle& field) {
    return To_Utf8(Trim(app.Control<CVentanaControlCampo>(field).GetEdit().Text()));
  };

  // Each phase gets its own free code, since the record stored in the first round is still there
  // in the second.
  const struct {
    Phase phase;
    const char* rightCode;
  } entries[] = {{Phase::Insert, "0002"}, {Phase::Append, "0003"}};
  for (const auto& [phase, rightCode] : entries) {
    SCOPED_TRACE(rightCode);
    const ObjectId id = form.Id();
    // Opens the form in the phase under test; the id is captured by value for the call inside the
    // program.
    app.Do([id, phase] { Call_Phase_Action(phase, *Get_Object_Def(id)); });
    ASSERT_TRUE(app.IsOpen(form));
    app.Type("0001");
    app.Press(VK_TAB);
    app.Type("Eva");
    app.Press(VK_RETURN);
    EXPECT_THAT(app.LoggedErrors(), Contains(HasSubstr("clientes]")));
    ASSERT_TRUE(app.IsOpen(form));
    EXPECT_EQ(shown(code), "0001");
    EXPECT_EQ(shown(name), "Eva");

    // Only the code is typed again. The name must survive the refusal, or the record would be
    // stored without "Eva".
    app.Click(app.Widget(code));
    app.Type(rightCode);
    app.Press(VK_RETURN);
    EXPECT_EQ(shown(code), "");
    EXPECT_EQ(shown(name), "");
    // Closes the form, so that the next phase opens it afresh and F9 at the end reaches the main
    // form.
    app.Press(VK_ESCAPE);
  }
  app.TakePrinted();
  app.Press(VK_F9);
  // Records print in key order: 0001, 0002, 0003. "Ana" shows that the refused entries did not
  // overwrite the first record, and two "Eva" that each phase stored exactly one.
  EXPECT_THAT(app.TakePrinted(), ElementsAre("Ana", "Eva", "Eva"));
}

}  // namespace
}  // namespace kiv::builder

// Push buttons, radio buttons and check boxes, driven as a user drives them.
#include "kiv/controls/button/button.h"

#include "../field/entry_form.h"
#include "builder/buttons.h"
#include "kiv/controls/button/button_window.h"

namespace kiv::builder {
namespace {

class Buttons : public EntryForm {
 protected:
  ObjectHandle Button(std::string_view caption) {
    const ObjectHandle button = form.Button(++rows, 2, caption);
    button.OnKey(kEventClick, Printing(Strip_Ampersand(caption)));
    return button;
  }
  static std::string Strip_Ampersand(std::string_view caption) {
    std::string text(caption);
    std::erase(text, '&');
    return text;
  }
  bool IsChecked(const ObjectHandle& button) {
    return app->Control<CVentanaControlBoton>(button).IsChecked();
  }
  void Click(const ObjectHandle& object) { app->Click(app->Widget(object)); }
};

TEST_F(Buttons, TheMouseSpaceAndTheMnemonicAllClick) {
  Button("&Uno");
  const auto second = Button("&Dos");
  Open();
  app->Press(VK_SPACE);
  app->Press('D', test::kAlt);
  Click(second);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("Uno", "Dos", "Dos"));

  app->Drag(app->Widget(second), {5, 5}, {5, 200});
  EXPECT_THAT(app->TakePrinted(), IsEmpty());
}

TEST_F(Buttons, AcceptingWaitsForTheRequiredFields) {
  Field(Text("nombre", 10)).Required();
  const auto accept = Accepting(form.Button(3, 2, "&Aceptar"));
  Open();
  EXPECT_FALSE(app->Widget(accept).isEnabled());
  app->Type("Ana");
  ASSERT_TRUE(app->Widget(accept).isEnabled());
  Click(accept);
  EXPECT_FALSE(app->IsOpen(form));
}

TEST_F(Buttons, AFieldThatRefusesKeepsTheClickFromTheButton) {
  const auto term = Field(Int32("plazo"), 2).Picture("99").Between(0, 30);
  const auto button = Button("Calcular");
  Open();
  app->Type("99");
  Click(button);
  EXPECT_THAT(app->TakePrinted(), IsEmpty());
  EXPECT_TRUE(HasFocus(term));
}

TEST_F(Buttons, CancellingChecksNoFieldAndRunsItsHandlerOnlyFromTheKeyboard) {
  Field(Int32("plazo"), 2).Picture("99").Between(0, 30);
  const auto cancel = Cancelling(form.Button(3, 2, "&Cancelar"));
  cancel.OnKey(kEventClick, [](Code& code) {
    code.Print("Cancelar");
    code.Emit(Opcode::Retry);  // passes the click on to the button's role
  });
  Open();
  app->Type("99");
  Click(cancel);
  EXPECT_FALSE(app->IsOpen(form));
  EXPECT_THAT(app->TakePrinted(), IsEmpty());

  app->Press(kModify);
  app->Press('C', test::kAlt);
  EXPECT_FALSE(app->IsOpen(form));
  EXPECT_THAT(app->TakePrinted(), ElementsAre("Cancelar"));
}

TEST_F(Buttons, ChecksFollowWhatTheirHandlersSet) {
  const Expr side = Variable(Int32("lado"), 1);
  const Expr urgent = Variable(Int32("urgente"), 0);
  const auto buy = form.RadioButton(1, 2, "&Compra", side == 1);
  const auto sell = form.RadioButton(2, 2, "&Venta", side == 2);
  const auto box = form.CheckBox(3, 2, "&Urgente", urgent);
  buy.OnKey(kEventClick, [&](Code& code) { code.Set(side, 1); });
  sell.OnKey(kEventClick, [&](Code& code) { code.Set(side, 2); });
  box.OnKey(kEventClick, [&](Code& code) { code.Set(urgent, !urgent); });
  rows = 4;
  Button("Enviar").Def().attr.modeFlags |= 0x0002;  // the default button
  Open();
  EXPECT_TRUE(IsChecked(buy));

  Click(sell);
  EXPECT_FALSE(IsChecked(buy));
  EXPECT_TRUE(IsChecked(sell));
  Click(box);
  EXPECT_TRUE(IsChecked(box));
  app->Screenshot(app->Form(form), "botones");

  app->Press(VK_RETURN);
  EXPECT_TRUE(IsChecked(box));
  EXPECT_THAT(app->TakePrinted(), ElementsAre("Enviar"));
  Click(box);
  app->Press(VK_SPACE);
  EXPECT_TRUE(IsChecked(box));
}

TEST_F(Buttons, ConditionsAreReadAgainOnRedisplayAndAPlainAmpersandStaysPlain) {
  const Expr locked = Variable(Int32("bloqueado"), 0);
  Button("Bloquear").OnKey(VK_F5, [&](Code& code) {
    code.Set(locked, 1);
    Refresh(code, form);
  });
  const auto disabled = EnabledIf(Button("Enviar"), !locked);
  const auto hidden = HiddenIf(Button("Borrar"), locked);
  const auto plain = Button("S&P");
  plain.Def().item.listFlags |= 0x2000;
  Open();
  app->Press(VK_F5);
  EXPECT_FALSE(app->Widget(disabled).isEnabled());
  EXPECT_FALSE(app->Widget(hidden).isVisible());
  EXPECT_EQ(app->Widget<Our_CButton>(plain).Caption(), "S&&P");
}

TEST_F(Buttons, AnImageButtonShowsThePictureOfItsState) {
  const auto save = [&](const char* name, QColor colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save((installation / "libreria" / name).c_str()));
  };
  fs::create_directory(installation / "libreria");
  save("okU.bmp", Qt::green);
  save("okX.bmp", Qt::red);
  const Expr locked = Variable(Int32("bloqueado"), 0);
  form.OnKey(VK_F5, [&](Code& code) {
    code.Set(locked, 1);
    Refresh(code, form);
  });
  Button("Otro");
  const auto button = EnabledIf(Button(""), !locked);
  button.Def().attr.lookFlags |= 0x0010;
  button.Def().item.displayFlags |= 0x0080;
  button.Def().attr.image = program.Expression("ok");
  Open();
  EXPECT_EQ(app->Screenshot(app->Widget(button)).pixelColor(8, 8), Qt::green);
  app->Press(VK_F5);
  EXPECT_EQ(app->Screenshot(app->Widget(button)).pixelColor(8, 8), Qt::red);
}

}  // namespace
}  // namespace kiv::builder

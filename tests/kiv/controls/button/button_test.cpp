// Push buttons, radio buttons and check boxes, driven as a user drives them.
#include "kiv/controls/button/button.h"

#include "../field/entry_form.h"
#include "builder/builtins.h"
#include "builder/buttons.h"
#include "builder/desktop.h"
#include "builder/styles.h"
#include "kiv/controls/button/button_flags.h"
#include "kiv/controls/button/button_window.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/events.h"

namespace kiv::builder {
namespace {

// Builds a form with buttons whose handlers print, set variables or refresh it, then drives it by
// mouse, keys and window messages. The printed texts tell which handlers ran; checks, enabled
// states, pixels and sizes tell what the user sees. Buttons made by the helper go on successive
// rows, counted in a variable that a test sets itself after placing controls by hand.
class Buttons : public EntryForm {
 protected:
  ObjectHandle Button(std::string_view caption) {
    const ObjectHandle button = form.Button(++rows, 2, caption);
    // A click prints the caption without its mnemonic mark, so "&Uno" prints "Uno".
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

// Space clicks the first button, which has the focus on opening; Alt+D and the mouse click the
// second.
TEST_F(Buttons, TheMouseSpaceAndTheMnemonicAllClick) {
  Button("&Uno");
  const auto second = Button("&Dos");
  Open();
  app->Press(VK_SPACE);
  app->Press('D', test::kAlt);
  Click(second);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("Uno", "Dos", "Dos"));

  // A press on the button that is released far below it is no click.
  app->Drag(app->Widget(second), {5, 5}, {5, 200});
  EXPECT_THAT(app->TakePrinted(), IsEmpty());
}

TEST_F(Buttons, AcceptingWaitsForTheRequiredFields) {
  Field(Text("nombre", 10)).Required();
  const auto accept = Accepting(form.Button(3, 2, "&Aceptar"));
  Open();
  // The button is disabled while the required field is empty and is enabled as soon as something
  // is typed, before the field is left.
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
  // 99 fits the two-digit picture but not the range up to 30. The field refuses to be left, so it
  // keeps the focus and the button's handler never runs.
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
  // The field holds an invalid 99, yet the form closes. Nothing is printed, so a mouse click
  // cancels without running the handler.
  Click(cancel);
  EXPECT_FALSE(app->IsOpen(form));
  EXPECT_THAT(app->TakePrinted(), IsEmpty());

  // The form is closed by now, so it is opened again for the keyboard half, where the mnemonic
  // both runs the handler and closes the form.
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
  // The handlers set only the variables. The marks come from the conditions given above, so
  // choosing one side clears the other without further code.
  buy.OnKey(kEventClick, [&](Code& code) { code.Set(side, 1); });
  sell.OnKey(kEventClick, [&](Code& code) { code.Set(side, 2); });
  box.OnKey(kEventClick, [&](Code& code) { code.Set(urgent, !urgent); });
  rows = 4;
  // As the default button it takes the Return key even while the check box has the focus, and the
  // box keeps its mark.
  Button("Enviar").Def().attr.modeFlags |= button_flags::kDefault;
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
  // The click clears the mark and the space bar sets it again, so the final check fails if either
  // does nothing.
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
  // With this flag the ampersand is no mnemonic mark. The caption given to Qt has it doubled,
  // which is how Qt shows a single one.
  plain.Def().item.listFlags |= button_flags::kPlainAmpersands;
  Open();
  app->Press(VK_F5);
  EXPECT_FALSE(app->Widget(disabled).isEnabled());
  EXPECT_FALSE(app->Widget(hidden).isVisible());
  EXPECT_EQ(app->Widget<Our_CButton>(plain).Caption(), "S&&P");
}

TEST_F(Buttons, AnImageButtonShowsThePictureOfItsState) {
  SaveImage("okU.bmp", Qt::green);
  SaveImage("okX.bmp", Qt::red);
  const Expr locked = Variable(Int32("bloqueado"), 0);
  form.OnKey(VK_F5, [&](Code& code) {
    code.Set(locked, 1);
    Refresh(code, form);
  });
  // Comes first and takes the focus, so the image button is drawn without it.
  Button("Otro");
  const auto button = EnabledIf(Button(""), !locked);
  button.Def().attr.lookFlags |= button_flags::kHasImage;
  button.Def().item.displayFlags |= button_flags::kOwnImages;
  // Only the stem of the file name: the enabled button shows okU and the disabled one okX.
  button.Def().attr.image = program.Expression("ok");
  Open();
  EXPECT_EQ(app->Screenshot(app->Widget(button)).pixelColor(8, 8), Qt::green);
  app->Press(VK_F5);
  EXPECT_EQ(app->Screenshot(app->Widget(button)).pixelColor(8, 8), Qt::red);
}

TEST_F(Buttons, ChecksAlsoFollowTheFormsHandlersAndWhatAFieldStores) {
  const Expr term = Variable(Int16("plazo"), 0);
  Field(term);
  const auto box = form.CheckBox(2, 2, "A plazo", term > 0);
  // Sets the variable without a refresh; the box must still follow once the handler has run. The
  // Tab before it is what stores the typed 3 and sets the mark.
  form.OnKey(VK_F5, [&](Code& code) { code.Set(term, 0); });
  Open();
  app->Type("3");
  app->Press(VK_TAB);
  EXPECT_TRUE(IsChecked(box));
  app->Press(VK_F5);
  EXPECT_FALSE(IsChecked(box));
}

TEST_F(Buttons, FieldsAndChecksTakeInputOnlyOnceADisplayedFormIsModified) {
  const auto name = Field(Text("nombre", 8), "Ana");
  const auto box = form.CheckBox(2, 2, "Urgente", 0);
  box.OnKey(kEventClick, Printing("marca"));
  form.OnKey(VK_F5, [&](Code& code) { Modify(code, form); });
  Open(kDisplay);
  Click(box);
  // On a form opened for display, neither the box's handler nor the field takes input until F5
  // runs Modify.
  EXPECT_THAT(app->TakePrinted(), IsEmpty());
  EXPECT_FALSE(app->Widget(name).isEnabled());

  app->Press(VK_F5);
  Focus(name);
  app->Type("Eva");
  app->Press(VK_TAB);
  // Tab has moved the focus from the field to the box. The box's value is a constant 0, so only
  // the printed text shows that it was clicked.
  app->Press(VK_SPACE);
  EXPECT_EQ(Stored(name), "Eva");
  EXPECT_THAT(app->TakePrinted(), ElementsAre("marca"));
}

// Changing the user library loads every image again, also those of the effects that are running.
TEST_F(Buttons, ARunningEffectShowsTheImagesOfTheLibraryThatTookOver) {
  ManualClock clock(1'781'524'800);
  const auto save = [&](const char* folder, const char* name, QColor colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    fs::create_directories(installation / folder);
    ASSERT_TRUE(image.save((installation / folder / name).c_str()));
  };
  // The button's own picture is green in both libraries, so yellow or red can only come from the
  // effect, and the colour tells from which library.
  save("libreria", "solU.bmp", Qt::green);
  save("libreria", "uno.bmp", Qt::yellow);
  save("otra", "solU.bmp", Qt::green);
  save("otra", "uno.bmp", Qt::red);
  const auto button = Button("");
  button.Attr().lookFlags |= button_flags::kHasImage;
  button.Item().displayFlags |= button_flags::kOwnImages;
  button.Attr().image = program.Expression("sol");
  WithEffects(button,
              {EffectPart(EffectClause::Images, {"uno"}), EffectPart(EffectClause::Interval, {1}),
               EffectPart(EffectClause::Duration, {3600})});
  form.OnKey(VK_F5, [](Code& code) { code.Do(Builtin(Fn::AsignarVariable, {"QZLIB", "otra"})); });
  Open();
  const auto shown = [&] { return app->Screenshot(app->Widget(button)).pixelColor(8, 8); };
  const auto pass = [&] {
    // Time stands still except here. One second is the effect's interval, so each pass makes one
    // step due, and the tick then carries it out.
    clock.Advance(std::chrono::seconds(1));
    app->Do(Timer_Tick);
  };
  pass();
  EXPECT_EQ(shown(), Qt::yellow);
  app->Press(VK_F5);
  pass();
  EXPECT_EQ(shown(), Qt::red);
}

TEST_F(Buttons, ABackgroundButtonIsPaintedOnTheFormAndHearsPressesThere) {
  SaveImage("fondo.bmp", Qt::green);
  const Expr gone = Variable(Int32("oculto"), 0);
  const auto button = HiddenIf(Button("Fondo"), gone);
  button.Def().attr.lookFlags |= button_flags::kHasImage;
  // The mode is a number kept in some bits of the flags, so it is shifted to its place.
  button.Def().attr.modeFlags |= static_cast<int>(BackgroundMode::AtItsPlace)
                                 << button_flags::kBackgroundModeShift;
  button.Def().attr.image = program.Expression("fondo");
  button.OnKey(WM_LBUTTONDOWN, [&](Code& code) {
    code.Set(gone, 1);
    Refresh(code, form);
  });
  Open();
  // A point four pixels inside the button's area, in the form's coordinates, because the button's
  // own widget is hidden and the form paints the picture.
  const Rect place = app->Control(button).Bounds().MovedBy(4, 4);
  const auto colour = [&] {
    return app->Screenshot(app->Form(form)).pixelColor(place.left, place.top);
  };
  EXPECT_FALSE(app->Widget(button).isVisible());
  EXPECT_EQ(colour(), Qt::green);
  // The click goes to the form, yet the button's handler runs and hides it; the form must then be
  // painted without the picture.
  app->Click(app->Form(form), place.TopLeft());
  EXPECT_NE(colour(), Qt::green);
}

TEST_F(Buttons, AChangedCaptionIsHighlightedAndARedisplayFlashes) {
  constexpr int kRed = RgbValue(255, 0, 0);
  const Expr price = Variable(Int16("precio"), 1);
  const auto quote = form.Field(1, 2, price);
  // A field turned into a button shows the price as its caption, so raising the price changes the
  // caption.
  quote.Def().kind = ObjectKind::PushButton;
  quote.Item().stepFlags |= button_flags::kHighlightsChanges;
  quote.Item().highlightStyle = Style(program, {RawColour(0), RawColour(kRed)});
  const auto flashing = form.Button(3, 2, "Aviso");
  flashing.Item().stepFlags |= button_flags::kFlashesOnRedisplay;
  flashing.Item().flashStyle = Style(program, {RawColour(kRed)});
  form.OnKey(VK_F5, [&](Code& code) {
    code.Increment(price);
    Refresh(code, form);
  });
  Open();
  const auto back = [&](const ObjectHandle& button) {
    return app->Widget<Our_CButton>(button).ShownColours().back;
  };
  const Colour face = System_Colour(SystemColour::ButtonFace);
  EXPECT_EQ(back(quote), face);
  app->Press(VK_F5);
  bool highlighted = false;
  bool flashed = false;
  // Both effects pass by themselves, so each poll remembers whether a colour was seen. The wait
  // ends once both have shown and both buttons are back to the normal face.
  EXPECT_TRUE(app->WaitUntil([&] {
    highlighted |= back(quote) == kRed;
    flashed |= back(flashing) != face;
    return highlighted && flashed && back(quote) == face && back(flashing) == face;
  }));
}

TEST_F(Buttons, MessagesMoveAndSizeThemButAnswerNoPayloadThatIsMissing) {
  const auto button = Button("Uno");
  Open();
  app->Do([window = app->Control(button).Handle()] {
    // Positions in the message count from 1, so 41 and 21 put the button at 40 and 20.
    Send_Message(window, VWM_SET_POSITION, 41, 21);
    Send_Message(window, VWM_SET_SIZE, 90, -1);
    // These numbers stand for payloads that don't exist; the messages must answer 0 and do nothing
    // with them.
    for (const uint32_t number : {VWM_EFECTO_APPLY, VWM_EFECTO_STEP, VWM_ANIM_STEP}) {
      EXPECT_EQ(Send_Message(window, number, 4096, 4096), 0) << number;
    }
  });
  EXPECT_EQ(app->Widget(button).pos(), QPoint(40, 20));
  EXPECT_EQ(app->Widget(button).width(), 90);
}

// An empty line ends the count of lines that sizes a caption; one line break doubles a given
// height.
TEST_F(Buttons, ACaptionIsSizedByItsLinesUpToTheFirstEmptyOne) {
  const auto three = form.Button(2, 2, "Uno\nDos\nTres");
  const auto stopped = form.Button(8, 2, "Uno\nDos\n\nTres");
  const auto leading = form.Button(14, 2, "\nUno");
  const auto single = form.Button(18, 2, "Uno");
  Open();
  // The empty line itself is counted: Uno, Dos and the empty one make three lines, as tall as the
  // first caption. A caption that starts with a line break stops at one line.
  EXPECT_EQ(app->Widget(stopped).height(), app->Widget(three).height());
  EXPECT_EQ(app->Widget(leading).height(), app->Widget(single).height());
  EXPECT_GT(app->Widget(three).height(), app->Widget(single).height());
}

}  // namespace
}  // namespace kiv::builder

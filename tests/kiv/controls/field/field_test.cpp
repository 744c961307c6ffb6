/*
 * Drives entry fields in a running program by keyboard, mouse, clipboard, input method and
 * messages. A test declares its fields through the fixture, opens the form and then compares what
 * a field shows with what its variable holds, as the two part while a value is typed or refused.
 * Procedures of the program print as they run, so the printed lines give the order of events. One
 * test is apart: it calls the translation of pictures directly.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>

#include "builder/styles.h"
#include "entry_form.h"
#include "kiv/controls/field/spin.h"
#include "kiv/look/colour_tints.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/values/edit_picture.h"

namespace kiv::builder {
namespace {

using test::kControl;
using test::kShift;
using Fields = EntryForm;

TEST(PictureForEdit, SpellsOutWhatTheEditsDoNotKnow) {
  // A count is written out, so 9(3) becomes 999. The signs CR, db and an enclosing pair of
  // parentheses become a minus where they stood, and the currency becomes a literal. Text within
  // braces is kept, and a parenthesis that is never closed counts as a sign.
  const std::pair<const char*, const char*> numbers[] = {{"$9(3),999.00", "{S/.}999,999.00"},
                                                         {"999.99CR", "999.99-"},
                                                         {"(9(4))", "-9999"},
                                                         {"{CR $}9(2)db", "{CR $}99-"},
                                                         {"9(2", "9-2"}};
  for (const auto& [picture, translated] : numbers) {
    EXPECT_EQ(Translate_Picture_For_Edit(picture, PictureUse::Number), translated);
  }
  // For text the counts after X are written out, but signs, currency and what follows "<" stay as
  // they are.
  EXPECT_EQ(Translate_Picture_For_Edit("(99) X(3)$CR<9(2)", PictureUse::Text), "(99) XXX$CR<9(2)");
}

TEST_F(Fields, StoreWhatIsTypedThroughTheirPictures) {
  const auto name = Field(Text("nombre", 20)).UpperCase();
  const auto amount = Field(Decimal("monto", 7, 2)).Picture("$9(3),999.00CR");
  const auto count = Field(Int32("unidades"));
  const auto date = Field(Date("fecha"));
  const auto time = Field(Time("hora"));
  const auto phone = Field(Text("fono", 6)).Picture("(99) 9(4)");
  Open(kCapture);
  // One text for each field, in the order of their rows. The x in the last is refused by a picture
  // of digits, leaving 123456, and the parentheses are shown without being stored.
  for (const char* typed : {"peña", "-1234.5", "-42", "29022024", "093015", "12x3456"}) {
    app->Type(typed);
    app->Press(VK_TAB);
  }
  EXPECT_EQ(Stored(name), "PEÑA");
  EXPECT_EQ(Stored(amount), "- 1234.50");
  EXPECT_EQ(Shown(amount), "S/.  1,234.50-");
  EXPECT_EQ(Stored(count), "-42");
  EXPECT_EQ(Stored(date), "20240229");
  EXPECT_EQ(Shown(date), "29/02/2024");
  EXPECT_EQ(Stored(time), "093015");
  EXPECT_EQ(Stored(phone), "123456");
  EXPECT_EQ(Shown(phone), "(12) 3456");
  // The sixth Tab left the last field, so the focus has gone round to the first.
  EXPECT_TRUE(HasFocus(name));
  EXPECT_THAT(app->LoggedErrors(), IsEmpty());
  app->Screenshot(app->Form(form), "fields");
}

TEST_F(Fields, CaptureStartsBlankUnlessThereIsAnInitialValue) {
  const auto plain = Field(Text("a", 8), "viejo");
  const auto initial = Field(Text("b", 8), "viejo").Initially("inicial");
  // No value is given, yet the field ends up storing one whole step, 1000.
  const auto lots = Field(Int32("c")).With(&ObjectItem::stepFlags, field::kChecksStep);
  lots.Item().step = program.Expression(1000);
  // Made with form.Field and not as an entry, so it keeps its value in a capture and cannot be
  // edited.
  const auto shown = form.Field(4, 14, Variable(Text("d", 8), "fijo"));
  Open(kCapture);
  EXPECT_EQ(Shown(plain), "");
  EXPECT_EQ(Shown(initial), "inicial");
  EXPECT_EQ(Stored(lots), "1000");
  EXPECT_EQ(Shown(shown), "fijo");
  EXPECT_FALSE(app->Widget(shown).isEnabled());
}

TEST_F(Fields, TabbingThroughStoresOnlyWhenTheDataHasChangedMeanwhile) {
  const Expr price = Variable(Int16("precio"), 5);
  const auto first = Field(price).Validated(Printing("validado"));
  first.OnKey(VK_F5, [&](Code& code) { code.Set(price, 9); });
  Before(first, Phase::Update, Printing("entra"));
  After(first, Phase::Update, Printing("sale"));
  Field(Text("otro", 4));
  Open();
  // Nothing has changed, so the procedures around the field run but its validation does not.
  app->Press(VK_TAB);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("entra", "sale"));
  app->Press(VK_TAB, kShift);
  // F5 sets the variable to 9 while the edit still has 5. On leaving, the two differ, so the field
  // validates and stores again, and the 5 wins.
  app->Press(VK_F5);
  app->Press(VK_TAB);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("entra", "validado", "sale"));
  EXPECT_EQ(Stored(first), "5");
}

TEST_F(Fields, ARefusedValueKeepsTheFocusAndTheFormOpen) {
  const auto date = Field(Date("fecha"), DateValue("20240115"));
  const auto rate = Field(Int16("tasa"), 3).Between(1, 10);
  Field(Text("otro", 4));
  Open();
  // February has no 31st. The refused text stays in the edit to be corrected, while the variable
  // keeps the old date.
  app->Type("31022024");
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(date));
  EXPECT_EQ(Tip(), "Fecha incorrecta");
  EXPECT_EQ(Shown(date), "31/02/2024");
  EXPECT_EQ(Stored(date), "20240115");
  // Enter would save and close the form, but it meets the same refusal.
  app->Press(VK_RETURN);
  ASSERT_TRUE(app->IsOpen(form));

  app->Type("28022024");
  app->Press(VK_TAB);
  // Outside 1 to 10, so the second field keeps the focus. Escape closes the form all the same,
  // without storing it.
  app->Type("11");
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(rate));
  EXPECT_EQ(Stored(date), "20240228");
  app->Press(VK_ESCAPE);
  EXPECT_FALSE(app->IsOpen(form));
  EXPECT_THAT(app->LoggedErrors(), IsEmpty());
}

TEST_F(Fields, EnterSavesEveryFieldAndGoesToTheOneThatFails) {
  const Expr name = program.Variable(Text("nombre", 8));
  Field(name);
  // Starts out of its range without being visited, so it is the save itself that must find it.
  const auto rate = Field(Int16("tasa"), 99).Between(1, 10);
  After(form, Phase::Update, Printing(name));
  Open();
  app->Type("Ana");
  app->Press(VK_RETURN);
  ASSERT_TRUE(HasFocus(rate));
  app->Type("7");
  app->Press(VK_RETURN);
  EXPECT_FALSE(app->IsOpen(form));
  // Printed once: the first Enter failed at the rate and did not reach the procedure after the
  // update.
  EXPECT_THAT(app->Printed(), ElementsAre("Ana"));
}

TEST_F(Fields, KeysGoToTheItemThenTheFormButTypingStaysOutOfTheFormsTables) {
  const auto name = Field(Text("nombre", 8));
  name.OnKey('X', Printing("campo X")).OnKey(WM_RBUTTONDOWN, Printing("derecho"));
  form.OnKey('A', Printing("ficha A")).OnKey(VK_F6, Printing("F6"));
  form.OnKey(VK_RETURN, Printing("intro"));
  Open();
  // The x runs the item's procedure and is not typed. The a is typed although the form has a
  // procedure for that key, so the field shows "ab".
  app->Type("axb");
  app->Press(VK_F6);
  app->Press(VK_RETURN);
  app->Click(app->Widget(name), {}, Qt::RightButton);
  EXPECT_THAT(app->Printed(), ElementsAre("campo X", "F6", "intro", "derecho"));
  EXPECT_EQ(Shown(name), "ab");
}

TEST_F(Fields, AProcedureMayCloseTheFormWhileItsFieldStores) {
  Field(Text("a", 2)).With(&ObjectItem::inputFlags, field::kAutoAdvance).OnChange([&](Code& code) {
    CloseForm(code, form, true);
  });
  Field(Text("b", 2));
  Open();
  // Filling both places moves on by itself, which stores the value and runs the procedure. The
  // form is thus closed from within the field's own storing, and the field must survive that.
  app->Type("xy");
  EXPECT_FALSE(app->IsOpen(form));
}

TEST_F(Fields, TypingSurvivesATimedRedisplayAndAVisitToAnotherWindow) {
  const uint16_t tick = program.Event();
  const auto name = Field(Text("nombre", 12), "viejo");
  const FormHandle other = Form(program, "otra", "Otra");
  RedisplayedOn(form, tick);
  After(form, Phase::Display, Printing("refresco"));
  form.OnKey(VK_F5, [&](Code& code) { code.StartTimer(tick, Timing::Every, 0.02); });
  form.OnKey(VK_F6, [&](Code& code) { code.StopTimers(tick); });
  form.OnKey(VK_F7, [&](Code& code) { Display(code, other, {.modal = true}); });
  Open();
  // The first letters typed replace the old value, as the field was just entered.
  app->Type("nue");
  app->TakePrinted();
  app->Press(VK_F5);
  // Waits for more than three redisplays since the printed lines were taken, each a chance to
  // overwrite the typing.
  ASSERT_TRUE(app->WaitUntil([&] { return app->Printed().size() > 3; }));
  app->Press(VK_F6);
  EXPECT_EQ(Shown(name), "nue");
  app->Press(VK_F7);
  app->Press(VK_ESCAPE);
  // Coming back from the other window must not select the text again, or "vo" would replace "nue"
  // and not extend it.
  app->Type("vo");
  EXPECT_EQ(Shown(name), "nuevo");
  EXPECT_EQ(Stored(name), "viejo");
  app->Press(VK_F5);
  // The count is copied as the lambda is made, so this waits for a redisplay after that moment.
  // The message then stores the text without the focus having moved.
  ASSERT_TRUE(
      app->WaitUntil([&, seen = app->Printed().size()] { return app->Printed().size() > seen; }));
  EXPECT_EQ(Send(name, {VWM_VERIFY_LABEL}), 0);
  EXPECT_EQ(Stored(name), "nuevo");
}

TEST_F(Fields, ConditionsHideAndDisableThemAndTheFocusStepsBack) {
  const Expr stage = Variable(Int16("etapa"), 0);
  const auto first = Field(Text("a", 4));
  const auto disabled = EnabledIf(Field(Text("b", 4)), stage < 2);
  const auto hidden = HiddenIf(Field(Int16("c")).Spin(), stage > 0);
  // Has no condition of its own and goes by the field before it.
  const auto follower =
      Field(Text("d", 4)).With(&ObjectItem::displayFlags, field::kHiddenWithPrevious);
  form.OnKey(VK_F5, [&](Code& code) {
    code.Increment(stage);
    Refresh(code, form);
  });
  Open();
  Focus(hidden);
  // The stage becomes 1: the third field hides with its spin, the fourth follows, and the focus
  // steps back to the second. At stage 2 the second is disabled as well, and the focus steps back
  // to the first.
  app->Press(VK_F5);
  EXPECT_TRUE(app->Widget(hidden).isHidden());
  EXPECT_TRUE(Campo(hidden).GetSpin()->isHidden());
  EXPECT_TRUE(app->Widget(follower).isHidden());
  EXPECT_TRUE(HasFocus(disabled));
  app->Press(VK_F5);
  EXPECT_FALSE(Campo(disabled).IsEditable());
  EXPECT_TRUE(HasFocus(first));
}

TEST_F(Fields, TakeTheirSizeFromThePictureAndFollowTheFormsEdge) {
  const auto whole = Field(Decimal("a", 5)).Picture("99999");
  const auto pointed = Field(Decimal("b", 5)).Picture("99.99");
  const auto quoted = Field(Text("c", 9)).Picture("{ab}XX<resto");
  const auto date = Field(Date("d"));
  const auto wide = Field(Text("e", 9));
  wide.Attr().width = PixelsFromFarEdge(10);
  const auto spun = Field(Int16("f")).Spin();
  spun.With(&ObjectItem::modeFlags, field::kSpinOnLeft | field::kSpinHorizontal);
  Open();
  // Both pictures have five characters, but the point takes less room than a digit.
  EXPECT_EQ(app->Widget(whole).width() - app->Widget(pointed).width(),
            app->Widget(whole).fontMetrics().averageCharWidth() / 2 + 1);
  // Two characters in braces and two X make 4; what follows "<" takes no room. The date's 8 digits
  // grow to 10 with their two slashes.
  EXPECT_EQ(Campo(quoted).AdjustColumnWidth(9), 4);
  EXPECT_EQ(Campo(date).AdjustColumnWidth(8), 10);
  const Rect spin = From_QRect(Campo(spun).GetSpin()->geometry());
  EXPECT_EQ(spin.Width(), 24);
  EXPECT_EQ(spin.right, Campo(spun).Bounds().left);

  const int width = app->Widget(wide).width();
  app->Do([&] {
    const Size size = app->Form(form).UsableSize();
    app->Form(form).ResizeUsableArea({size.width + 50, size.height});
  });
  // The right edge is tied to the form's, so the field gains the whole 50 pixels.
  EXPECT_EQ(app->Widget(wide).width(), width + 50);
}

TEST_F(Fields, ColoursTellFocusAndWhatIsStillRequired) {
  constexpr Colour kSand = RgbValue(240, 220, 180);
  const auto first = Field(Text("a", 12));
  const auto required = Field(Text("b", 12)).Required();
  const auto styled = Coloured(Field(Text("c", 12)), {NoColour(), RawColour(int{kSand})});
  // Reads a pixel near the right edge at half height, clear of the short texts on the left.
  const auto back = [&](const ObjectHandle& field) {
    QWidget& widget = app->Widget(field);
    return From_QColor(app->Screenshot(widget).pixelColor(widget.width() - 6, widget.height() / 2));
  };
  Open();
  const Colour white = System_Colour(SystemColour::Window);
  // Focus and a missing required value each tint the white, while a field with a colour of its own
  // keeps it. Once filled and left, the required field is plain again.
  EXPECT_EQ(back(first), Colour_Shift_Light(white));
  EXPECT_EQ(back(required), Colour_Shift_Cool(white));
  EXPECT_EQ(back(styled), kSand);
  app->Press(VK_TAB);
  app->Type("x");
  app->Press(VK_TAB);
  EXPECT_EQ(back(required), white);
}

TEST_F(Fields, AChangedValueFlashesAndSettlesOnTheUsualBackground) {
  const Expr price = Variable(Int16("precio"), 1);
  const auto shown = FieldHandle(form.Field(1, 2, price));
  shown.With(&ObjectItem::stepFlags, field::kFlashesChanges).Item().flashStyle =
      Style(program, {RawColour(RgbValue(255, 0, 0))});
  form.OnKey(VK_F5, [&](Code& code) {
    code.Increment(price);
    Refresh(code, form);
  });
  Open();
  const auto isPlain = [&] {
    return Campo(shown).GetColours(false, false).back == System_Colour(SystemColour::Window);
  };
  app->Press(VK_F5);
  // The order matters: the plain background is also the state before the flash, so waiting for it
  // alone could succeed at once.
  EXPECT_TRUE(app->WaitUntil([&] { return !isPlain(); }));
  EXPECT_TRUE(app->WaitUntil(isPlain));
}

TEST_F(Fields, SpinsStepNumbersAndOptionsUnlessTheProgramTakesTheStep) {
  const auto number = Field(Int16("n"), 9).Between(1, 10).Spin();
  const auto side = Field(Text("lado", 6), "C").Spin({{"C", "Compra"}, {"V", "Venta"}});
  side.With(&ObjectItem::displayFlags, field::kListShowsDisplay);
  const Expr lots = Variable(Int16("lotes"), 100);
  const auto own = Field(lots).Spin();
  own.OnKey(field::kEventStepUp, [&](Code& code) { code.Set(lots, lots * 2); });
  const auto narrow = Field(Int16("corto"), 99).Picture("99").Spin();
  Open();
  app->Press(VK_UP);
  EXPECT_EQ(Stored(number), "10");
  Our_CSpin& spin = *Campo(number).GetSpin();
  // The lower part of the spin steps down, so two clicks take 10 to 8.
  app->Click(spin, Point{8, spin.height() - 3});
  app->Click(spin, Point{8, spin.height() - 3});
  EXPECT_EQ(Stored(number), "8");

  EXPECT_EQ(Shown(side), "Compra");
  app->Click(*Campo(side).GetSpin(), Point{8, spin.height() - 3});
  EXPECT_EQ(Shown(side), "Venta");
  EXPECT_EQ(Stored(side), "V");

  Focus(own);
  // The program's procedure doubles 100 to 200 in place of the usual step. Down has no procedure,
  // so it takes off 1 and gives 199.
  app->Press(VK_UP);
  EXPECT_EQ(Shown(own), "200");
  app->Press(VK_DOWN);
  EXPECT_EQ(Stored(own), "199");

  Focus(narrow);
  // 100 would not fit a picture of two digits, so the value stays.
  app->Press(VK_UP);
  EXPECT_EQ(Stored(narrow), "99");
  app->Screenshot(app->Form(form), "spins");
}

TEST_F(Fields, SeveralLinesTakeEnterAndTheArrowKeys) {
  const auto notes = Field(Text("notas", 80)).Lines(3, 20);
  notes.With(&ObjectItem::displayFlags, field::kHasScrollBar);
  Open();
  app->Type("uno");
  app->Press(VK_RETURN);
  app->Type("dos");
  // Home goes to the start of "dos" and Left over the line break, so the "!" lands behind "uno".
  // Down returns to the end of the second line, where Shift+Home selects "dos" for "tres" to
  // replace.
  app->Press(VK_HOME);
  app->Press(VK_LEFT);
  app->Type("!");
  app->Press(VK_DOWN);
  app->Press(VK_HOME, kShift);
  app->Type("tres");
  Send(notes, {VWM_VERIFY_LABEL});
  EXPECT_EQ(Stored(notes), "uno!\r\ntres");
  app->Screenshot(app->Form(form), "lines");
}

TEST_F(Fields, MouseClipboardAndInputMethodAllGoThroughThePicture) {
  const auto source = Field(Text("a", 20), "uno 25 tres");
  const auto digits = Field(Text("b", 6)).Picture("999999");
  Open();
  FieldWindow& window = app->Widget<FieldWindow>(source);
  // Measured up to the middle of "25", so the double click selects that word and cutting it leaves
  // the blanks on both sides.
  const int x = window.TextRect().left() + window.fontMetrics().horizontalAdvance("uno 2");
  app->DoubleClick(window, Point{x, window.height() / 2});
  app->Press('X', kControl);
  EXPECT_EQ(Shown(source), "uno  tres");
  app->Do([&] {
    QInputMethodEvent commit;
    // Of these three characters just the é exists in Windows-1252. It goes in at the caret,
    // between the two blanks.
    commit.setCommitString(QString::fromUcs4(U"é中\u0081"));
    QCoreApplication::sendEvent(&window, &commit);
  });
  EXPECT_EQ(Shown(source), "uno é tres");

  app->Click(app->Widget(digits));
  app->Press('V', kControl);
  // Letters and the line break are dropped, and the six places are full after 25 and 7890, so the
  // remaining digits are lost.
  QGuiApplication::clipboard()->setText("7a中8\n90123");
  app->Press('V', kControl);
  EXPECT_EQ(Shown(digits), "257890");

  // What Windows-1252 leaves out does not come in.
  Focus(source);
  app->Press(VK_END);
  QGuiApplication::clipboard()->setText(QString::fromUcs4(U"\u009D!\u0090"));
  app->Press('V', kControl);
  EXPECT_EQ(Shown(source), "uno é tres!");
}

TEST_F(Fields, MessagesTouchOnlyTheMemoryThatComesWithThem) {
  const auto name = Field(Text("a", 10), "abcdefgh");
  const auto number = Field(Decimal("b", 3)).Picture("-999");
  Open();
  // The numbers stand where an address might be, but no memory comes along, so each message must
  // answer 0 and follow neither.
  for (const uint32_t message :
       {WM_GETTEXT, WM_SETTEXT, VWM_READ_TEXT, VWM_GET_ITEM, VWM_GET_WINDOW_RECT, VWM_EFECTO_APPLY,
        VWM_EFECTO_STEP, VWM_ANIM_STEP}) {
    EXPECT_EQ(Send(name, {message, 0x1234, 0x5678}), 0) << message;
  }
  std::string buffer = "......";
  const ProgramBytes four(reinterpret_cast<uint8_t*>(buffer.data()), 4);
  // The message claims room for 100 bytes but brings 4, so 4 are written and the last two dots
  // stay.
  EXPECT_EQ(Send(name, {.number = WM_GETTEXT, .wParam = 100, .payload = four}), 4);
  EXPECT_EQ(buffer, "abcd..");

  Focus(number);
  // The zero is read without the minus that was typed, set to the right in the four bytes.
  app->Type("-0");
  EXPECT_EQ(Send(number, {.number = VWM_READ_TEXT, .payload = four}), 1);
  EXPECT_EQ(buffer, "   0..");
}

TEST_F(Fields, AColumnEditorStoresACellsTextWithoutShowing) {
  const auto price = Field(Decimal("precio", 3, 2), 1).Picture("999.99");
  Open();
  // A second control on the same definition, so what it accepts is stored in the variable of the
  // field in the form.
  CVentanaControlCampo editor({.definition = Campo(price).Site().definition},
                              FieldRole::BlockColumn);
  app->Do([&] {
    editor.CreateIn(app->Form(form));
    EXPECT_TRUE(editor.StoreCellText("12.5").Accepted());
    // Five digits do not fit a picture with three before the point; the 12.50 stored before must
    // remain.
    EXPECT_FALSE(editor.StoreCellText("12345").Accepted());
    EXPECT_TRUE(editor.GetWnd()->Widget().isHidden());
    // Its window is taken down by hand, inside the same call that created it.
    editor.Destroy();
  });
  EXPECT_EQ(Stored(price), "12.50");
}

TEST_F(Fields, TheWheelStepsANumberWithASpinAndWalksAList) {
  const auto plain = Field(Int16("fijo"), 5);
  const auto lots = Field(Int16("lotes"), 5).Spin();
  const auto side = Field(Text("lado", 6), "Compra").List({{"Compra"}, {"Venta"}});
  Open();
  const auto turn = [&](const ObjectHandle& field, int notches) {
    app->Do([&] {
      // The fourth argument is the turn of the wheel, where a positive value steps a number up and
      // a negative one walks down the list.
      QWheelEvent wheel({}, {}, {}, {0, notches * QWheelEvent::DefaultDeltasPerStep}, {}, {},
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&app->Widget(field), &wheel);
    });
  };
  turn(plain, 1);
  EXPECT_EQ(Shown(plain), "5");
  // From 5 up twice and down once makes 6.
  for (const int notches : {1, 1, -1}) turn(lots, notches);
  EXPECT_EQ(Stored(lots), "6");
  turn(side, -1);
  EXPECT_EQ(Shown(side), "Venta");
}

TEST_F(Fields, AStoredNumberComesBackWholeThroughACurrencyAndASign) {
  const auto amount = Field(Decimal("monto", 7, 2), -1234).Picture("$9(3),999.00CR");
  Open();
  // The sign moves behind the number and the currency stands in front, yet the value must come
  // back with every digit.
  EXPECT_EQ(Shown(amount), "S/.  1,234.00-");
}

TEST_F(Fields, TheContextMenuPastes) {
  const auto name = Field(Text("nombre", 8)).With(&ObjectItem::stepFlags, field::kHasContextMenu);
  Open();
  QGuiApplication::clipboard()->setText("Ana");
  app->Click(app->Widget(name), {}, Qt::RightButton);
  ASSERT_NE(app->Widget(name).findChild<QMenu*>(), nullptr);
  // With no entry chosen yet, Up goes to the last one that can be chosen, so pasting has to be
  // that entry.
  app->Press(VK_UP);
  app->Press(VK_RETURN);
  EXPECT_EQ(Shown(name), "Ana");
}

TEST_F(Fields, APictureThatIsAnArrayBringsItsPatterns) {
  const Expr table = program.Variable(Text("patrones", 6).Array(3));
  // The first element is the picture itself and the others are its patterns. They are set as the
  // program starts, before the form can open.
  program.Start([&](Code& code) {
    code.Set(table[1], "XXX");
    code.Set(table[2], "<a2#");
    code.Set(table[3], "<b2@");
  });
  const auto key = Field(Text("clave", 3)).Picture(table);
  Open(kCapture);
  // No pattern begins with c, so it is dropped. After the b the 1 is refused, and x and y fill the
  // two places left.
  app->Type("cb1xy");
  EXPECT_EQ(Shown(key), "bxy");
}

}  // namespace
}  // namespace kiv::builder

/*
 * Opens message boxes, the font chooser and tips over a running program, and checks their layout,
 * colours and answers. A modal dialog is started through the app and stays open while the test
 * looks at it; a key or click then closes it and its answer arrives in the fixture. Tips are not
 * modal, so those tests show them directly and read the list of shown tips. Forms, variables and
 * key handlers have to be in place before Start.
 */
#include <gmock/gmock.h>

#include <QFontDialog>
#include <thread>

#include "builder/styles.h"
#include "builder/window_statements.h"
#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/dialogs/tips.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

class Dialogs : public testing::Test {
 protected:
  // The language is fixed to Spanish because the tests compare button texts; a test that wants
  // English changes it afterwards.
  test::LiveProgram& Start() {
    app_.emplace(program_);
    Set_Language(Language::Spanish);
    return *app_;
  }

  // Returns while the dialog is still open, and the reference is good only until it is answered.
  // The old answer is cleared first, so that it cannot pass for the new one. The lambda copies its
  // arguments because the dialog outlasts this call.
  CMessageDlg& Ask(std::string text, uint32_t flags) {
    answer_.reset();
    app_->Do([=, this] { answer_ = Show_Message_Dialog(text, "Mesa", flags); });
    return *Find_Window<CMessageDlg>(Modal_Window());
  }

  static std::vector<std::pair<std::string, int>> Buttons(const CMessageDlg& dialog) {
    std::vector<std::pair<std::string, int>> buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
      buttons.emplace_back(button->text().toStdString(), button->x());
    }
    return buttons;
  }

  ProgramBuilder program_;
  FormHandle form_ = Form(program_, "principal", "Mesa").OpenAtStart();
  std::optional<BoxAnswer> answer_;
  // Declared last and so destroyed first: a dialog that is still open at the end of a test can
  // write its answer while answer_ exists.
  std::optional<test::LiveProgram> app_;
};

TEST_F(Dialogs, FlagsChooseTheButtonsAndKeysTheAnswer) {
  test::LiveProgram& app = Start();

  CMessageDlg& dialog = Ask("Desea enviar la orden al mercado?", 0x2021);
  app.Screenshot(dialog, "message");
  // Buttons stand 77 pixels apart and the row keeps its middle: three have the middle one at 160,
  // two lie at 121 and 198, and a single one is at 159.
  EXPECT_THAT(Buttons(dialog),
              ElementsAre(Pair("&Si", 83), Pair("&No", 160), Pair("&Cancelar", 237)));
  app.Press(VK_TAB);
  app.Press(VK_RETURN);
  EXPECT_EQ(answer_, BoxAnswer::No);

  EXPECT_THAT(Buttons(Ask("Seguro?", 6)), ElementsAre(Pair("&Si", 121), Pair("&No", 198)));
  // The letter marked in "&Si" answers without Alt.
  app.Press('S');
  EXPECT_EQ(answer_, BoxAnswer::Yes);

  Set_Language(Language::English);
  app.Click(*Ask("Sure?", kDialogOkCancel).findChild<QPushButton*>());
  EXPECT_EQ(answer_, BoxAnswer::Ok);

  EXPECT_THAT(Buttons(Ask("Done", 0x2010)), ElementsAre(Pair("&Ok", 159)));
  app.Press(VK_ESCAPE);
  // Escape gives Cancel even though the box has only an Ok button.
  EXPECT_EQ(answer_, BoxAnswer::Cancel);

  answer_.reset();
  app.Do([this] { answer_ = Show_Message_Dialog("Done", "", 0, 1ms); });
  // No window is modal before the box opens either, so the wait also asks for an answer. The box
  // closes by itself after 1 ms and counts as cancelled.
  ASSERT_TRUE(app.WaitUntil([&] { return Modal_Window() == WindowHandle::None && answer_; }));
  EXPECT_EQ(answer_, BoxAnswer::Cancel);
}

TEST_F(Dialogs, TheTextAlwaysFitsAboveTheButtons) {
  test::LiveProgram& app = Start();

  const CMessageDlg& tiny = Ask("Listo", 0);
  EXPECT_THAT(tiny.Lines(), ElementsAre("Listo"));
  app.Press(VK_RETURN);

  const struct {
    size_t length;
    int left, width, icon;
  } cases[] = {{45, 59, 266, 13}, {46, 72, 240, 20}};
  for (const auto& each : cases) {
    const CMessageDlg& dialog = Ask(std::string(each.length, 'i'), 0);
    EXPECT_EQ(dialog.TextRect().left, each.left);
    EXPECT_EQ(dialog.TextRect().Width(), each.width);
    EXPECT_EQ(dialog.IconRect().left, each.icon);
    app.Press(VK_RETURN);
  }

  std::string text;
  for (int i = 0; i < 20; ++i) text += "<b>Saldo</b> & cupones insuficientes. ";
  CMessageDlg& tall = Ask(text, kDialogInformation);
  app.Screenshot(tall, "message-long");
  const QRect button = tall.findChild<QPushButton*>()->geometry();
  // The tags and the '&' must come out as plain characters. Joining the lines loses the blank at
  // the very end of the text, which is added back here.
  EXPECT_EQ(tall.Lines().join(' ') + ' ', To_QString(text));
  EXPECT_EQ(button.left(), 159 + 75);
  EXPECT_GT(button.top(), tall.TextRect().bottom);
  EXPECT_TRUE(tall.rect().contains(button));
}

TEST_F(Dialogs, TheFormIsBlockedMeanwhileAndMayEvenBeClosed) {
  const FormHandle second = Form(program_, "segunda", "Segunda");
  form_.OnKey(VK_F2, [&](Code& code) { Display(code, second); });
  test::LiveProgram& app = Start();
  app.Press(VK_F2);

  Ask("Seguro?", kDialogYesNo);
  EXPECT_TRUE(app.Form(form_).IsBlocked());
  EXPECT_TRUE(app.Form(second).IsBlocked());
  // Closes the form that was active when the question came up. The box must survive this and still
  // deliver its answer, after which the remaining form is free and active.
  app.Do([&] { app.Form(second).OnClose(); });
  app.Press(VK_RETURN);
  EXPECT_EQ(answer_, BoxAnswer::Yes);
  EXPECT_FALSE(app.Form(form_).IsBlocked());
  EXPECT_EQ(Active_Window(), app.Form(form_).Handle());
}

TEST_F(Dialogs, BoxesOfLowerLayersAnswerWithTheirOwnButtons) {
  test::LiveProgram& app = Start();
  app.Do([this] { answer_ = Show_Box({"Seguir?", BoxIcon::Error, BoxButtons::YesNo}); });
  app.Press(VK_ESCAPE);
  // This box has no Cancel button, so Escape answers No.
  EXPECT_EQ(answer_, BoxAnswer::No);

  // Another thread is not kept waiting, and the user still sees its message.
  std::thread([] { Show_Message("Sin enlace"); }).join();
  // The thread has already ended at this point, but its message may still be on its way, hence the
  // wait.
  ASSERT_TRUE(app.WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  EXPECT_THAT(Find_Window<CMessageDlg>(Modal_Window())->Lines(), ElementsAre("Sin enlace"));
}

TEST_F(Dialogs, ButtonsTakeTheSchemesColours) {
  const FileHandle schemes = SchemeFile(program_);
  program_.Start([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "VIVO", scheme::kAcceptButton, 0, RgbValue(0, 200, 0));
    WriteSchemeColours(code, schemes, "VIVO", scheme::kAcceptButtonHover, 0, RgbValue(0, 99, 0));
    WriteSchemeColours(code, schemes, "VIVO", scheme::kCancelButton, 0, RgbValue(200, 0, 0));
    WriteSchemeColours(code, schemes, "VIVO", scheme::kCancelButtonDisabled, 0, RgbValue(0, 0, 9));
    UseScheme(code, "VIVO");
  });
  test::LiveProgram& app = Start();
  // The pixel lies near the left edge, on the face of the button and clear of its text.
  auto face = [&](QWidget* button) { return app.Screenshot(*button).pixelColor(6, 9); };

  const auto buttons = Ask("Seguro?", kDialogYesNo).findChildren<QPushButton*>();
  // Takes the pointer off the buttons, because a button under it would show its hover colour.
  app.MoveMouse(*buttons[1]->parentWidget(), Point{1, 1});
  EXPECT_EQ(face(buttons[0]), QColor(0, 200, 0));
  EXPECT_EQ(face(buttons[1]), QColor(200, 0, 0));
  // Marks the button as hovered without moving the pointer.
  buttons[0]->setAttribute(Qt::WA_UnderMouse);
  EXPECT_EQ(face(buttons[0]), QColor(0, 99, 0));

  CColorButton cancel(nullptr, kCommandCancel, "", File_Dialog_Colours().cancel);
  cancel.setEnabled(false);
  EXPECT_EQ(face(&cancel), QColor(0, 0, 9));
}

TEST_F(Dialogs, TheFontChooserEditsTheVariableOnlyWhenConfirmed) {
  const Expr record = program_.Variable(Binary("letra", 60));
  // Height and quality overlay the font record, at its start and at byte 26, so the test can set
  // and read single parts of what the chooser edits.
  const Expr height = program_.Variable(Int32("alto").Over("letra"));
  const Expr quality = program_.Variable(Byte("calidad").Over("letra", 26));
  form_.OnKey(VK_F2, [&](Code& code) {
    code.Set(height, 9);
    code.Set(quality, 5);
    code.Emit(Opcode::ReviewFont, {"Letra de la pizarra", record});
    // Packs both values into one number: 9 and 5 print 905, 14 and 5 print 1405. The 5 shows that
    // the chooser leaves the quality alone.
    code.Print(height * 100 + quality);
  });
  test::LiveProgram& app = Start();

  // Both rounds pick the same new font and differ only in the closing key. The handler sets the
  // height back to 9 each time, so the rounds do not affect each other.
  for (uint16_t key : {VK_ESCAPE, VK_RETURN}) {
    app.Press(VK_F2);
    auto* chooser = Find_Window<QFontDialog>(Modal_Window());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentFont().pointSize(), 9);
    chooser->setCurrentFont(QFont("Liberation Mono", 14));
    app.Press(key);
  }
  EXPECT_THAT(app.Printed(), ElementsAre("905", "1405"));
}

TEST_F(Dialogs, TipsTakeTurnsAndOnlyTheSameTextIsSuppressed) {
  const auto left = form_.Label(1, 1, "a");
  const auto below = form_.Label(8, 1, "b");
  test::LiveProgram& app = Start();
  const WindowHandle focus = Focus_Window();
  auto shown = [] {
    std::vector<std::string> texts;
    for (const CTip* tip : Shown_Tips()) texts.push_back(tip->Lines().front());
    return texts;
  };

  Show_Tip(app.Control(left).Handle(), "Log activado");
  const CTip* first = Shown_Tips().at(0);
  Show_Tip(app.Control(left).Handle(), "Log activado");
  // Comparing the pointer shows that the tip was kept, and not replaced by another with the same
  // text.
  EXPECT_THAT(Shown_Tips(), ElementsAre(first));
  Show_Tip(app.Control(left).Handle(), "Log desactivado");
  // A different text for the same control takes the place of the old tip.
  EXPECT_THAT(shown(), ElementsAre("Log desactivado"));

  Set_Tip_Anchor(app.Control(below).Handle());
  Show_Tip_Message("P&G");
  // The new tip belongs to another control, so both stay, with the newest first. The '&' is shown
  // as it is.
  EXPECT_THAT(shown(), ElementsAre("P&G", "Log desactivado"));
  EXPECT_EQ(Shown_Tips()[0]->y(), Screen_Rect_Of(app.Widget(below)).bottom);
  app.Settle();
  EXPECT_EQ(Focus_Window(), focus);

  // Clears the list, so that finding it empty shows that a blank text brings up no tip.
  Hide_Tips();
  Show_Tip_At_Cursor(" ");
  EXPECT_THAT(shown(), IsEmpty());
}

TEST_F(Dialogs, ALongTipWrapsAndStaysOnTheScreen) {
  test::LiveProgram& app = Start();
  CTip tip;
  std::string text;
  while (Text_Width(tip.font(), text) < 600) text += "precio, ";
  const Rect screen = Virtual_Screen();
  // The anchor is 5 pixels from the right edge, so the tip has to move left until its own right
  // edge meets that of the screen. The text is at least 600 pixels wide and wraps at 360, which
  // gives two lines.
  tip.Show_At(Rect::At({screen.right - 5, 10}, {}), text);
  app.Screenshot(tip, "tip");

  EXPECT_EQ(tip.Lines().size(), 2);
  EXPECT_EQ(tip.width(), 360 + 2 * kDialogFrameSize);
  EXPECT_EQ(tip.x() + tip.width(), screen.right);
}

}  // namespace
}  // namespace kiv::builder

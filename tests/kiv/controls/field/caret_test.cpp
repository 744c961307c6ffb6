/*
 * Follows the caret's blink time through a form of two fields, from capture to the form's closing.
 * The time is read from Qt's application-wide setting, which the fields change while they have the
 * focus.
 */
#include <QApplication>

#include "entry_form.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

TEST_F(EntryForm, TheCaretBlinksFasterWhileInsertingAndTheDesktopsTimeComesBackAsTheFieldIsLeft) {
  const auto name = Field(Text("nombre", 20));
  const auto other = Field(Text("otro", 20));
  const FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
  main.OnKey(kCapture, [&](Code& code) { Accept(code, form); });
  app.emplace(installation, program);
  // Qt's editors take their time from the same place, for a whole blink, on and off.
  std::chrono::milliseconds blinkTime{};
  const auto blinking = [&] {
    app->Do([&] { blinkTime = std::chrono::milliseconds(QApplication::cursorFlashTime() / 2); });
    return blinkTime;
  };
  // Set before a field gets the focus, as this is the value to be restored: 530 / 2 = 265 at the
  // end.
  app->Do([] { QApplication::setCursorFlashTime(530); });

  app->Press(kCapture);
  ASSERT_TRUE(HasFocus(name));
  EXPECT_EQ(blinking(), 250ms);
  app->Press(VK_INSERT);
  EXPECT_EQ(blinking(), 500ms);
  app->Press(VK_INSERT);
  EXPECT_EQ(blinking(), 250ms);
  app->Press(VK_INSERT);
  // The first field is left while in the slower state, yet the next one starts with the faster
  // blink.
  app->Press(VK_TAB);
  ASSERT_TRUE(HasFocus(other));
  EXPECT_EQ(blinking(), 250ms);
  app->Press(VK_ESCAPE);
  ASSERT_FALSE(app->IsOpen(form));
  EXPECT_EQ(blinking(), 265ms);
}

}  // namespace
}  // namespace kiv::builder

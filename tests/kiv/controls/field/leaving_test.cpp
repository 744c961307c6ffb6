// What a field shows when the focus leaves its window while the typing waits for it.
#include "entry_form.h"

namespace kiv::builder {
namespace {

using Leaving = EntryForm;

// Dates and times put what was typed in normal form on every leaving; a number keeps the
// digits where the user left them, since the focus comes back to finish them.
TEST_F(Leaving, ForAnotherWindowPutsDatesAndTimesInNormalFormButNotNumbers) {
  const auto date = Field(Date("fecha"));
  const auto time = Field(Time("hora"));
  const auto amount = Field(Decimal("monto", 7, 2));
  const FormHandle other = Form(program, "otra", "Otra");
  form.OnKey(VK_F7, [&](Code& code) { Display(code, other, {.modal = true}); });
  Open(kCapture);
  const struct {
    const ObjectHandle& field;
    const char* typed;
    const char* whileAway;
  } cases[] = {{date, "251295", "25/12/1995"}, {time, "9:5", "09:05:00"}, {amount, "-12", nullptr}};
  for (const auto& [field, typed, whileAway] : cases) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(HasFocus(field));
    app->Type(typed);
    const std::string asTyped = Campo(field).GetEdit().Text();
    app->Press(VK_F7);
    ASSERT_TRUE(app->IsOpen(other));
    if (whileAway) {
      EXPECT_EQ(Shown(field), whileAway);
    } else {
      EXPECT_EQ(Campo(field).GetEdit().Text(), asTyped);
    }
    app->Press(VK_ESCAPE);
    EXPECT_TRUE(HasFocus(field));
    app->Press(VK_TAB);
  }
  EXPECT_EQ(Stored(date), "19951225");
  EXPECT_EQ(Stored(time), "090500");
  EXPECT_EQ(Stored(amount), "- 12.00");
  EXPECT_THAT(app->LoggedErrors(), IsEmpty());
}

}  // namespace
}  // namespace kiv::builder

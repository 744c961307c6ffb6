#include <QClipboard>
#include <QGuiApplication>

#include "entry_form.h"

namespace kiv::builder {
namespace {

using test::kControl;

// An item may hold negative numbers while its picture shows none: such a number from the clipboard
// or from a step is refused, where it came in as its opposite.
TEST_F(EntryForm, ANegativeNumberThatThePictureCannotShowIsRefused) {
  const auto amount = Field(Decimal("monto", 5, 2), 12).Picture("9,999.99");
  const auto lots = Field(Decimal("lotes", 2), 1).Picture("99").Spin();
  const auto signedAmount = Field(Decimal("saldo", 5, 2), 12).Picture("-9,999.99");
  Open();

  const std::tuple<const char*, const char*, const char*> pastes[] = {
      {"-1,500.00", "12.00", "12.00"},
      {"1500.00-", "12.00", "12.00"},
      {"-0.00", ".00", "0.00"},
      {"+1,500.00", "1,500.00", "1500.00"},
  };
  for (const auto& [text, shown, stored] : pastes) {
    SCOPED_TRACE(text);
    Focus(amount);
    ASSERT_TRUE(HasFocus(amount));
    QGuiApplication::clipboard()->setText(text);
    app->Press('A', kControl);
    app->Press('V', kControl);
    EXPECT_EQ(Shown(amount), shown);
    app->Press(VK_TAB);
    EXPECT_EQ(Stored(amount), stored);
  }

  Focus(lots);
  app->Press(VK_DOWN);
  app->Press(VK_DOWN);
  // 0, which the picture shows as nothing.
  EXPECT_EQ(Stored(lots), "");
  EXPECT_EQ(Shown(lots), "");

  Focus(signedAmount);
  QGuiApplication::clipboard()->setText("-1,500.00");
  app->Press('A', kControl);
  app->Press('V', kControl);
  app->Press(VK_TAB);
  EXPECT_EQ(Stored(signedAmount), "- 1500.00");
  app->Screenshot(app->Form(form), "negative-refused");
}

}  // namespace
}  // namespace kiv::builder

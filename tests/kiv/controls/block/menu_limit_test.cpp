// A form that a table makes resizable loses its frame's buttons and its sizing frame one by one.

#include <QWindow>

#include "kiv/forms/ventana.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Opens the order table's form and takes its three title-bar buttons away in turn. After each one
// the native window and the widget must both have dropped the flag while the form stays visible.
// Last, the form loses its sizing.
TEST(MenuLimit, TakesEachButtonAndTheSizingFrameFromAShownForm) {
  OrderTable t;
  t.Fill();
  t.Start();
  Ventana& window = t.app->Form(t.form);
  ASSERT_TRUE(window.isVisible());
  const std::pair<MenuLimit, Qt::WindowType> buttons[] = {
      {MenuLimit::Maximize, Qt::WindowMaximizeButtonHint},
      {MenuLimit::Minimize, Qt::WindowMinimizeButtonHint},
      {MenuLimit::Close, Qt::WindowCloseButtonHint},
  };
  for (const auto& [limit, hint] : buttons) {
    // Set first, so that the checks below can't pass just because the flag was never there.
    window.windowHandle()->setFlag(hint, true);
    t.app->Do([&] { window.SystemMenuLimit(limit); });
    EXPECT_FALSE(window.windowHandle()->flags().testFlag(hint)) << static_cast<int>(limit);
    EXPECT_FALSE(window.windowFlags().testFlag(hint)) << static_cast<int>(limit);
    EXPECT_TRUE(window.isVisible());
  }
  ASSERT_NE(window.minimumSize(), window.maximumSize());
  t.app->Do([&] { window.SystemMenuLimit(MenuLimit::Size); });
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

}  // namespace
}  // namespace kiv::builder

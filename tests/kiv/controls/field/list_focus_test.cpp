#include "entry_form.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::builder {
namespace {

// True where the row alternates between the colour and others, pixel by pixel, over [left, right].
bool Is_Dotted(const QImage& image, int y, int left, int right, const QColor& colour) {
  const bool evenDots = image.pixelColor(left, y) == colour;
  for (int x = left; x <= right; ++x) {
    if ((image.pixelColor(x, y) == colour) != (((x - left) % 2 == 0) == evenDots)) return false;
  }
  return true;
}

// A list that takes no typing shows that it has the focus by a dotted frame on its button, with
// the button's face colour just inside. A list that takes typing shows its caret instead, and
// neither frames its button without the focus.
TEST_F(EntryForm, AListThatTakesNoTypingFramesItsButtonWhileItHasTheFocus) {
  const auto currency = Field(Text("moneda", 3)).List({{"USD"}, {"EUR"}});
  currency.With(&ObjectItem::modeFlags, field::kListWithoutTyping);
  const auto town = Field(Text("ciudad", 12)).List({{"SAN JOSE"}, {"ARICA"}});
  // A skin that cannot be found leaves the platform's look.
  test::Write_File(installation / "corvaneskin.cfg", "falta.ini\r\n");
  Open();
  ASSERT_FALSE(Skin_Is_Loaded());

  const QColor dots = To_QColor(System_Colour(SystemColour::ButtonText));
  const QColor face = To_QColor(System_Colour(SystemColour::ButtonFace));
  auto button = [&](const ObjectHandle& field, std::string_view name) {
    auto& window = app->Widget<FieldWindow>(field);
    return std::pair{app->Screenshot(window, name), window.ArrowRect()};
  };
  auto framed = [&](const ObjectHandle& field, std::string_view name) {
    const auto [image, arrow] = button(field, name);
    const int middle = arrow.center().x();
    return Is_Dotted(image, arrow.top(), arrow.left() + 1, arrow.right() - 1, dots) &&
           Is_Dotted(image, arrow.bottom(), arrow.left() + 1, arrow.right() - 1, dots) &&
           image.pixelColor(middle, arrow.top() + 1) == face &&
           image.pixelColor(arrow.left() + 1, arrow.center().y()) == face;
  };

  Focus(currency);
  ASSERT_TRUE(HasFocus(currency));
  EXPECT_TRUE(framed(currency, "list-focus-face"));
  EXPECT_FALSE(framed(town, "list-focus-typed-unfocused"));
  Focus(town);
  ASSERT_TRUE(HasFocus(town));
  EXPECT_FALSE(framed(currency, "list-focus-face-unfocused"));
  EXPECT_FALSE(framed(town, "list-focus-typed"));
}

}  // namespace
}  // namespace kiv::builder

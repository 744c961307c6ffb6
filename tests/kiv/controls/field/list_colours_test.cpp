#include "builder/styles.h"
#include "entry_form.h"
#include "kiv/look/colour_scheme.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::builder {
namespace {

// The rows of a list that are not chosen take the form's list-box colours of the scheme while no
// skin is loaded; under a skin, and below the last row, the menu's colour.
TEST_F(EntryForm, AListsRowsTakeTheSchemesListColourUnlessASkinIsLoaded) {
  const FileHandle schemes = SchemeFile(program);
  program.Start([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "LISTAS", scheme::kListBox, RgbValue(0, 0, 0),
                       RgbValue(200, 230, 200));
    UseScheme(code, "LISTAS");
  });
  const auto town = Field(Text("ciudad", 12)).List({{"SAN JOSE"}, {"SANTA ANA"}, {"ARICA"}});
  town.With(&ObjectItem::modeFlags, field::kListAlwaysOpen);
  test::Write_File(installation / "corvaneskin.cfg", "falta.ini\r\n");
  Open();
  ASSERT_FALSE(Skin_Is_Loaded());
  Our_CListBox& list = Combo(town).List();
  const auto colourOf = [&](int row) {
    const QRect area = list.visualRect(list.model()->index(row, 0));
    return app->Screenshot(list, "list-colours").pixelColor(area.right() - 2, area.center().y());
  };
  EXPECT_EQ(colourOf(0), QColor(200, 230, 200));
  EXPECT_EQ(colourOf(2), QColor(200, 230, 200));
  const QRect last = list.visualRect(list.model()->index(2, 0));
  EXPECT_EQ(app->Screenshot(list).pixelColor(last.center().x(), last.bottom() + 3),
            To_QColor(System_Colour(SystemColour::Menu)));

  app->Do([] { Load_Skin("Blue_Normal.ini"); });
  ASSERT_TRUE(Skin_Is_Loaded());
  EXPECT_EQ(colourOf(2), To_QColor(System_Colour(SystemColour::Menu)));
}

}  // namespace
}  // namespace kiv::builder

// The column chooser's buttons, which the user sees first of it.

#include "kiv/dialogs/column_chooser.h"
#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/grid/extra_button.h"
#include "qz/interpreter/settings.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

TEST(ChooserButtons, AreEighteenPixelsHighAndTheirFaceIsFilledInsideRoundCorners) {
  OrderTable t;
  t.table.ChoosesColumns(0);
  t.Fill();
  t.Start();
  Runtime_Settings().colourRadius[0] = 16;
  t.app->Click(t.Grid().Button(GridButton::Columns));
  const CSelectDlg* chooser = Find_Window<CSelectDlg>(t.Block().ChooserWindow());
  ASSERT_NE(chooser, nullptr);
  const QList<OurCButton*> buttons = chooser->findChildren<OurCButton*>();
  ASSERT_EQ(buttons.size(), 4);
  for (const OurCButton* button : buttons) EXPECT_EQ(button->height(), DialogButton::kHeight);

  // Two pixels in from a corner is inside the face, which a corner of 16 would have cut away.
  OurCButton& apply = *buttons.front();
  const QImage face = t.app->Screenshot(apply, "chooser-apply");
  EXPECT_EQ(face.pixelColor(2, 2), face.pixelColor(3, apply.height() / 2));
  EXPECT_NE(face.pixelColor(0, 0), face.pixelColor(3, apply.height() / 2));
}

}  // namespace
}  // namespace kiv::builder

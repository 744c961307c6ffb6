// A table's export that cannot begin, as when its bridge cannot be started.
#include "kiv/controls/block/table_fixture.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/grid/extra_button.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "rz/export_queue/export_writer.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;

TEST(TableExportStart, AnExportWhoseBridgeCannotStartSaysSo) {
  test::Installation installation;
  fs::remove(installation / "qzexcel");
  test::Write_File(installation / "qzexcel", "not a program\n");
  // Without the right to execute, and with no program inside, the file cannot be started as the
  // bridge.
  fs::permissions(installation / "qzexcel", fs::perms::owner_read | fs::perms::owner_write);
  OrderTable t;
  t.Fill();
  t.form.OpenAtStart();
  // Filled here and not through t.Start(), so that the program runs in the installation whose
  // bridge was spoilt.
  t.app.emplace(installation, t.program,
                test::LiveOptions{.arguments = {"QZ_EXCEL_HIDDEN=1",
                                                "QZ_EXCEL_SAVE_FILE=" +
                                                    (installation / "ordenes.xls").string()}});
  Set_Language(Language::Spanish);

  t.app->Click(t.Grid().Button(GridButton::Export));
  ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  t.app->Press('S');
  // The answer leads to a second window, this time the message of the failure.
  ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }))
      << "the user is told that nothing went to the spreadsheet";
  EXPECT_THAT(Find_Window<CMessageDlg>(Modal_Window())->Lines().join(' ').toStdString(),
              HasSubstr("No se pudo iniciar la exportación de datos a Excel (código 4)"));
  t.app->Press(VK_RETURN);
  // The text stops before the accented letter, so the match does not depend on how the log encodes
  // it.
  EXPECT_THAT(t.app->LoggedErrors(), Contains(HasSubstr("No se pudo iniciar la exportaci")));
  EXPECT_FALSE(XL_Bridge_Is_Running());
  EXPECT_EQ(test::Shared_Block_Count(), 0) << "no block of the queue is left behind";
  // The path given ends in .xls, but a workbook would be saved as .xlsx, so that is the name to
  // look for.
  EXPECT_FALSE(fs::exists(installation / "ordenes.xlsx"));
}

}  // namespace
}  // namespace kiv::builder

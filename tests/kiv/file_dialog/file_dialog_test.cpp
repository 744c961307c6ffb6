// SELECCIONAR_ARCHIVOS
#include "kiv/file_dialog/file_dialog.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>

#include "builder/builtins.h"
#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/toolkit/loop.h"
#include "platform/file.h"
#include "qz/base/language.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// Tests add their questions with Asks() and then call Start(). Shown() looks at the modal window,
// so while a message lies over the file dialog it must be asked for the message's class.
class FileDialog : public testing::Test {
 protected:
  FileDialog() {
    fs::create_directory(folder);
    // Each file holds its own name, so a.txt and c.xls are 5 bytes long. B.TXT and leeme try the
    // filters with capitals and without a dot.
    for (const char* name : {"a.txt", "B.TXT", "c.xls", "leeme"}) Replace_File(folder / name, name);
  }
  void Asks(uint16_t key, const Operands& operands) {
    form.OnKey(key, [&](Code& code) {
      // The brackets keep an empty answer visible: a cancelled dialog prints [].
      code.Print(Join({"[", Builtin(Fn::SeleccionarArchivos, operands), "]"}));
    });
  }
  void Start() { app.emplace(installation, program); }
  template <typename Dialog = CFileDlg>
  Dialog* Shown() {
    return Find_Window<Dialog>(Modal_Window());
  }
  void Enter(std::string_view name) {
    app->Type(name);
    app->Press(VK_RETURN);
  }
  bool Lists(int count) {
    const auto* list = Shown()->findChild<QListView*>("listView");
    // Qt fills the model in the background, so the count is awaited and not read once.
    return app->WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) == count; });
  }
  std::string PathOf(const char* name) const { return Program_Path(folder / name); }

  test::Installation installation;
  fs::path folder = installation / "datos.2026";
  std::string folderText = Program_Path(folder);
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Archivos").OpenAtStart();
  std::optional<test::LiveProgram> app;
};

TEST_F(FileDialog, OpensOnlyAFileThatExistsAndRemembersItsFolder) {
  Asks(VK_F2, {"", "", "", folderText, "ultima"});
  // With no folder but the same name ultima, the second dialog starts in the folder where the
  // first one's file was chosen.
  Asks(VK_F3, {"e", "Otra vez", "Textos|*.txt", "", "ultima", 0, "", "falta.txt"});
  Start();
  Set_Language(Language::Spanish);
  app->Press(VK_F2);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->windowTitle(), "Seleccionar Archivo(s)");
  EXPECT_TRUE(Lists(4)) << "*.* also takes a name without a dot";
  const auto* open = dynamic_cast<CColorButton*>(Shown()->ChildTargets().front());
  EXPECT_EQ(open->text(), "Abrir");
  EXPECT_FALSE(open->isEnabled());
  app->Type("nada");
  EXPECT_TRUE(open->isEnabled());
  app->Screenshot(*Shown(), "file_dialog");

  app->Press(VK_RETURN);
  ASSERT_NE(Shown<CMessageDlg>(), nullptr);
  EXPECT_THAT(Shown<CMessageDlg>()->Lines(), ElementsAre("No existe el archivo indicado."));
  app->Press(VK_RETURN);
  // Selects the refused name, so that typing a.txt replaces it.
  app->Press('A', test::kControl);
  Enter("a.txt");
  EXPECT_THAT(app->TakePrinted(), ElementsAre("[" + PathOf("a.txt") + "]"));

  app->Press(VK_F3);
  EXPECT_EQ(Shown()->directory(), QDir(folder));
  EXPECT_TRUE(Lists(2)) << "in any letter case";
  // The proposed falta.txt does not exist, and the name box is left empty.
  EXPECT_EQ(Shown()->findChild<QLineEdit*>("fileNameEdit")->text(), "");
  app->Press(VK_ESCAPE);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("[]"));
}

TEST_F(FileDialog, SavingAddsTheExtensionAndAsksBeforeReplacing) {
  Asks(VK_F2, {"Guardar", "", "", folderText, "", 0, "xls", "c"});
  Start();
  app->Press(VK_F2);
  EXPECT_EQ(Shown()->windowTitle(), "Save File As");
  Shown()->findChild<QToolButton*>("listModeButton")->menu()->actions()[3]->trigger();
  EXPECT_EQ(Shown()->viewMode(), QFileDialog::Detail);

  // The proposed c becomes c.xls, which exists, so a question comes first. N goes back to the
  // dialog, and nuevo.xls is new and is given without a question.
  app->Click(Shown()->ChildTargets().front()->Widget());
  ASSERT_NE(Shown<CMessageDlg>(), nullptr);
  app->Press('N');
  ASSERT_NE(Shown(), nullptr);
  app->Do([&] { Shown()->findChild<QLineEdit*>("fileNameEdit")->setText("nuevo"); });
  app->Click(Shown()->ChildTargets().front()->Widget());
  EXPECT_THAT(app->Printed(), ElementsAre("[" + PathOf("nuevo.xls") + "]"));
}

TEST_F(FileDialog, SeveralFilesComeAsOneTextOrAsRecords) {
  const FileHandle files = program.MemoryFile(
      "elegidos", {Text("nombre", 200), Int32("largo"), Date("fecha"), Time("hora")},
      Key("nombre"));
  program.Start([&](Code& code) { code.Open(files); });
  Asks(VK_F2, {"E", "", "", folderText, "", 1});
  // The fields at the end turn the answer into records: one for each chosen file that exists, with
  // its path, length, date and time.
  Asks(VK_F3, {"E", "", "", folderText, "", 1, "", "", files["nombre"], files["largo"],
               files["fecha"], files["hora"]});
  form.OnKey(VK_F4, [&](Code& code) {
    code.ForEachRecord(files, [&] {
      code.Print(files["nombre"]);
      code.Print(files["largo"]);
    });
  });
  Start();
  for (const uint16_t key : {VK_F2, VK_F3}) {
    app->Press(key);
    Enter(R"("a.txt" "falta" "c.xls")");
  }
  app->Press(VK_F4);
  // The joined text keeps falta although there is no such file. The records leave it out, and the
  // answer is then their number, 2.
  EXPECT_THAT(app->Printed(), ElementsAre("[" + PathOf("a.txt") + "|" + PathOf("falta") + "|" +
                                              PathOf("c.xls") + "]",
                                          "[2]", PathOf("a.txt"), "5", PathOf("c.xls"), "5"));
}

}  // namespace
}  // namespace kiv::builder

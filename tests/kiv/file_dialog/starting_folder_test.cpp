// SELECCIONAR_ARCHIVOS with an empty folder
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "kiv/file_dialog/file_dialog.h"
#include "kiv/toolkit/loop.h"
#include "platform/file.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class FileDialog : public testing::Test {
 protected:
  FileDialog() {
    fs::create_directory(folder);
    Replace_File(folder / "a.txt", "a");
  }
  void Asks(uint16_t key, const Operands& operands) {
    // The brackets tell an empty answer, printed as [], from no answer.
    form.OnKey(key, [&](Code& code) {
      code.Print(Join({"[", Builtin(Fn::SeleccionarArchivos, operands), "]"}));
    });
  }
  void Start() { app.emplace(installation, program); }
  CFileDlg* Shown() { return Find_Window<CFileDlg>(Modal_Window()); }
  void Enter(std::string_view name) {
    app->Type(name);
    app->Press(VK_RETURN);
  }
  std::string PathOf(const char* name) const { return Program_Path(folder / name); }

  test::Installation installation;
  fs::path folder = installation / "datos.2026";
  std::string folderText = Program_Path(folder);
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Archivos").OpenAtStart();
  // Declared last, so the running program is destroyed before the installation and the builder it
  // came from.
  std::optional<test::LiveProgram> app;
};

// The folder operand is a variable here, and when it is empty the dialog writes the folder it
// started in back to it. F2 chooses a.txt first, which stores its folder under ultima for F3 to
// start from.
TEST_F(FileDialog, AnEmptyFolderIsGivenBackAsTheOneTheDialogStartedIn) {
  const Expr remembered = program.Variable(Text("recordada", 200));
  const Expr root = program.Variable(Text("raiz", 200));
  Asks(VK_F2, {"", "", "", folderText, "ultima"});
  Asks(VK_F3, {"", "", "", remembered, "ultima"});
  Asks(VK_F4, {"", "", "", root, ""});
  form.OnKey(VK_F5, [&](Code& code) {
    code.Print(remembered);
    code.Print(root);
  });
  Start();
  app->Press(VK_F2);
  Enter("a.txt");
  // Both dialogs are cancelled, yet their variables are filled. F4 has no name to look a folder up
  // by, so it gets the root, a single backslash.
  for (const uint16_t key : {VK_F3, VK_F4}) {
    app->Press(key);
    ASSERT_NE(Shown(), nullptr);
    app->Press(VK_ESCAPE);
  }
  app->Press(VK_F5);
  EXPECT_THAT(app->TakePrinted(),
              ElementsAre("[" + PathOf("a.txt") + "]", "[]", "[]", folderText, "\\"));
}

}  // namespace
}  // namespace kiv::builder

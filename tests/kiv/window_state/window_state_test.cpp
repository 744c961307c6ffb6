// SALVAR_RECUPERAR
#include <gmock/gmock.h>

#include "builder/desktop.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/window_services/window_services.h"
#include "kiv/window_state/window_state_file.h"
#include "platform/file.h"
#include "qz/interpreter/chunk_stream.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class WindowStateFile : public testing::Test {
 protected:
  WindowStateFile() {
    main.OnKey(VK_F2, [](Code& code) { SaveWindows(code, "estado"); });
    main.OnKey(VK_F3, [](Code& code) { RestoreWindows(code, "estado"); });
  }
  void Start() { app.emplace(installation, program); }
  void Open(const FormHandle& form, WindowOpening opening = {}) {
    app->Do([id = form.Id(), opening] { Ventana_Display(id, opening); });
  }
  void PressInMain(uint16_t key) {
    app->Do([this, key] { app->Form(main).DispatchKey(key); });
    ASSERT_TRUE(app->WaitUntil([] { return !Window_Restore_Mode(); }));
    app->Settle();
  }
  static std::vector<std::string> OpenWindows() {
    std::vector<std::string> names;
    for (const WindowObjectPtr& window : Window_List()) names.push_back(window->Definition().name);
    return names;
  }

  test::Installation installation;
  ProgramBuilder program;
  FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
  FormHandle first = Form(program, "uno", "Uno");
  FormHandle second = Form(program, "dos", "Dos");
  FormHandle third = Form(program, "tres", "Tres");
  std::optional<test::LiveProgram> app;
};

TEST_F(WindowStateFile, WindowsComeBackInTheirOrderModeAndPlaceWithTheirValues) {
  const Expr filter = program.Variable(Text("filtro", 8));
  first.Attr().persistents = program.Assemble({Persistent_List({filter})});
  first.OnKey(kEventRestored, [&](Code& code) { code.Print(filter); });
  main.OnKey(VK_F4, [&](Code& code) { code.Set(filter, "bonos"); });
  main.OnKey(VK_F5, [&](Code& code) { code.Set(filter, "otro"); });
  Start();
  app->Do([&] { Ventana_Modify(second.Id()); });
  Open(first);
  app->Do([&] { app->Form(first).move(123, 234); });
  PressInMain(VK_F4);
  PressInMain(VK_F2);
  EXPECT_EQ(Persist_Open("estado")->itemCount, 3);

  app->Do([&] { app->Form(first).move(10, 40); });
  app->Close(second);
  Open(third);
  PressInMain(VK_F5);
  PressInMain(VK_F3);
  EXPECT_THAT(OpenWindows(), ElementsAre("principal", "dos", "uno"));
  EXPECT_THAT(app->Printed(), ElementsAre("bonos"));
  EXPECT_EQ(app->Form(second).GetMode(), FormMode::Modify);
  EXPECT_EQ(app->Form(first).pos(), QPoint(123, 234));
  EXPECT_TRUE(app->Form(first).isVisible() && app->Form(second).isVisible());
  EXPECT_THAT(app->LoggedErrors(), testing::IsEmpty());
}

TEST_F(WindowStateFile, WindowsThatDeclineOrStayOpenDoNotBreakTheChain) {
  const FormHandle unsaved = Form(program, "efimera", "Efímera");
  const FormHandle stubborn = Form(program, "terca", "Terca");
  unsaved.Attr().lookFlags |= window_flags::kNotSaved;
  first.OnKey(kEventRestored, [](Code& code) { code.Emit(Opcode::Retry); });
  stubborn.OnKey(kEventClose, [](Code&) {});
  Start();
  for (const FormHandle& form : {first, unsaved, stubborn, second}) Open(form);
  Open(third, {.mode = OpenMode::Modal});
  PressInMain(VK_F2);
  app->Close(third);

  PressInMain(VK_F3);
  EXPECT_THAT(OpenWindows(), ElementsAre("principal", "terca", "dos", "tres"));
  EXPECT_TRUE(app->Form(third).IsModalLoopRunning());
  app->Close(third);
  EXPECT_TRUE(app->Form(second).IsCreated());
}

TEST_F(WindowStateFile, BadFilesGiveTheirErrorAndCloseNothing) {
  Start();
  Open(first);
  PressInMain(VK_F2);
  const std::string whole = *Read_Whole_File(installation / "estado");
  auto restoring = [&](std::string_view bytes) {
    Replace_File(installation / "malo", bytes);
    RuntimeError error{};
    app->Do([&] { error = Restore_Window_States("malo"); });
    EXPECT_TRUE(app->WaitUntil([] { return !Window_Restore_Mode(); }));
    app->Settle();
    return error;
  };
  constexpr size_t kHeader = 19;
  std::string ofAnother = whole;
  ofAnother[kHeader + 2] = static_cast<char>(first.Id());

  EXPECT_EQ(Save_Window_States("no\\existe"), RuntimeError::StateNotSaved);
  EXPECT_EQ(Restore_Window_States("falta"), RuntimeError::StateNotOpened);
  EXPECT_EQ(restoring("otra cosa"), RuntimeError::StateNotOpened);
  EXPECT_EQ(restoring(ofAnother), RuntimeError::StateMismatch);
  EXPECT_EQ(restoring(whole.substr(0, kHeader + 50)), RuntimeError::StateMismatch);
  EXPECT_THAT(OpenWindows(), ElementsAre("principal", "uno"));

  EXPECT_EQ(restoring(whole.substr(0, whole.size() - 3)), RuntimeError::None);
  EXPECT_THAT(OpenWindows(), ElementsAre("principal"));
}

}  // namespace
}  // namespace kiv::builder

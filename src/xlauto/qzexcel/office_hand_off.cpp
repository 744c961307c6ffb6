#include "xlauto/qzexcel/office_hand_off.h"

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "xlauto/qzexcel/log.h"

namespace kiv::xlauto {
namespace {

constexpr std::chrono::milliseconds kSignalPoll{50};

std::string Add_Office_Suite_Path(const fs::path& suiteProgram) {
  const fs::path folder = suiteProgram.parent_path();
  std::string path = fmt::format("{}:{}", folder.native(), (folder / "program").native());
  // An empty entry would stand for the current directory.
  const std::string inherited = environment::Get_Native("PATH").value_or("");
  if (!inherited.empty()) path.append(":").append(inherited);
  return path;
}

}  // namespace

void Run_Calc_Bridge(const fs::path& suiteProgram, std::string_view arguments) {
  Log_Line(LocalText{"Lanza OpenOffice/Calc para exportar", "Open OpenOffice/Calc"});
  Log_Line(arguments);
  Process calcBridge;
  const WinError error = calcBridge.Start({
      .program = Executable_Path().parent_path() / "qzcalc",
      .arguments = Split_Command_Line(To_Utf8(arguments)),
      .environment = {"PATH=" + Add_Office_Suite_Path(suiteProgram)},
      // Signals reach it only from here, once (platform/end_signals.h).
      .detached = true,
  });
  if (Failed(error)) {
    return Show_Bridge_Error(Localized({"El proceso OpenOffice/Calc no pudo ser creado.",
                                        "The process OpenOffice/Calc could no be created."}),
                             error);
  }
  // A signal for this bridge goes on to the one that does the work, which ends in order.
  bool passedOn = false;
  while (!calcBridge.WaitFor(kSignalPoll)) {
    if (passedOn || !End_Was_Asked()) continue;
    Log_Line(LocalText{"Fin pedido por una señal", "End asked by a signal"});
    calcBridge.Signal(End_Signal());
    passedOn = true;
  }
}

}  // namespace kiv::xlauto

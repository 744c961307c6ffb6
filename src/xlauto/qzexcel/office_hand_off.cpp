#include "xlauto/qzexcel/office_hand_off.h"

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "xlauto/qzexcel/log.h"

namespace kiv::xlauto {
namespace {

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
  });
  if (Failed(error)) {
    return Show_Bridge_Error(Localized({"El proceso OpenOffice/Calc no pudo ser creado.",
                                        "The process OpenOffice/Calc could no be created."}),
                             error);
  }
  calcBridge.Wait();
}

}  // namespace kiv::xlauto

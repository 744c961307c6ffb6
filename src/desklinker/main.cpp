// desklinker: sees that the desktop has a shortcut to the launcher, and starts the application
// through it. It runs in the installation's objetos directory.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "desklinker/link_choice.h"
#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/shortcut.h"
#include "qz/base/directories.h"

namespace kiv::desklinker {
namespace {

// Installers expect 1 for a run that went through, whatever it found. One that could not even
// look is never 0, which every shell and scheduler takes for success.
constexpr int kExitRan = 1;
constexpr int kExitNoDirectory = 2;

constexpr std::string_view kUsage =
    "Usage: desklinker\n"
    "Run in the installation's objetos folder, beside runkiv and kiv. Puts a shortcut to runkiv\n"
    "for the application on the desktop when there is none, and starts the application through\n"
    "it. The application is the folder that app_name names in shortcut.cfg (else myov); its\n"
    "qzn.txt chooses the shortcut's name and icon, which link_name and icon_name replace.\n"
    "  -h, --help   show this text\n";

void Warn(std::string_view text) { notices::Tell("Warning !!!", text, BoxIcon::Warning); }

std::optional<std::string> Structure_Fault(const std::string& directory,
                                           const std::string& application) {
  const std::string folder = directory + '\\' + application;
  if (!Test_Path_Kind(directory, true))
    return "There is no proper structure to launch the application.";
  if (!Test_Path_Kind(directory + "\\runkiv.exe", false)) {
    return "Runkiv.exe file does not exist under the objetos directory.";
  }
  if (!Test_Path_Kind(directory + "\\kiv.exe", false)) {
    return "Kiv.exe file does not exist under the objetos directory.";
  }
  if (!Test_Path_Kind(folder, true)) {
    return fmt::format("{} subdirectory does not exist under the objetos directory.", application);
  }
  if (!Test_Path_Kind(folder + "\\qzn.txt", false)) {
    return fmt::format("qzn.txt file does not exist under the objetos/{} directory ", application);
  }
  return std::nullopt;
}

// A short name is too easily part of something else, so it must end the arguments.
bool Starts_Same_Application(const Shortcut& link, const Shortcut& ours) {
  constexpr size_t kShortName = 4;
  const std::string arguments = Ansi_Lower(link.arguments);
  const size_t at = arguments.find(ours.arguments);
  return Native_Path(link.target) == Native_Path(ours.target) && at != arguments.npos &&
         (ours.arguments.size() >= kShortName || at + ours.arguments.size() == arguments.size());
}

struct Search {
  bool found = false;
  std::string lastExamined;
};

Search Find_Shortcut(const fs::path& desktop, const Shortcut& ours) {
  Search search;
  for (const fs::path& file : List_Shortcuts(desktop)) {
    search.lastExamined = Shortcut_Name(file.lexically_relative(desktop));
    const auto link = Read_Shortcut(file);
    search.found = link && Starts_Same_Application(*link, ours);
    if (search.found) break;
  }
  return search;
}

void Run_Through_Shortcut(const std::string& directory, const LinkChoice& choice) {
  const Shortcut ours{.target = directory + "\\runkiv.exe",
                      .arguments = Ansi_Lower(choice.application),
                      .directory = directory,
                      .icon = directory + '\\' + choice.icon};
  const fs::path desktop = User_Shortcut_Folder(ShortcutFolder::Desktop);
  const fs::path file = Shortcut_File(Program_Path(desktop) + '\\' + choice.linkName);
  const Search search = Find_Shortcut(desktop, ours);
  if (!search.found) {
    Warn("It will create a shortcut to launch the application.");
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    if (choice.linkName.empty() || Failed(Write_Shortcut(file, ours))) {
      Warn("The shortcut could not be created.");
      return;
    }
  }
  if (Failed(Run_Shortcut(file))) {
    Warn(
        fmt::format("The shortcut could not be executed. There is the link ({}) and you want to "
                    "execute the link ({})",
                    search.lastExamined, choice.linkName));
  }
}

int Run() {
  const std::string directory = Get_Current_Dir();
  if (directory.empty()) return kExitNoDirectory;
  LinkChoice choice = Read_Configuration(Native_Path("shortcut.cfg"));
  if (const auto fault = Structure_Fault(directory, choice.application)) {
    Warn(*fault);
  } else {
    Complete_From_Client_Code(Native_Path(choice.application + "\\qzn.txt"), choice);
    Run_Through_Shortcut(directory, choice);
  }
  return kExitRan;
}

}  // namespace
}  // namespace kiv::desklinker

// Any other words are ignored.
int main(int argc, char** argv) {
  if (kiv::Asks_For_Help(kiv::Program_Arguments(argc, argv))) {
    std::fputs(kiv::desklinker::kUsage.data(), stdout);
    return EXIT_SUCCESS;
  }
  std::quick_exit(kiv::desklinker::Run());
}

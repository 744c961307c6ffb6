// runkiv: started in the main program's place, with its arguments. Applies waiting updates, checks
// the program files and starts it. See docs/operations.md.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/instance_lock.h"
#include "qz/base/directories.h"
#include "runkiv/launcher_lock.h"
#include "runkiv/move_journal.h"
#include "runkiv/rollback.h"
#include "runkiv/updates.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;

// Installers expect 1 for a launcher that went through, whether it started the application or
// stopped on the way. A start that failed is never 0, which every shell and scheduler takes for
// success.
constexpr int kExitRan = 1;
constexpr int kExitCouldNotStart = 2;

constexpr std::string_view kNoLaunch = "RQZ_NO_FED";
constexpr std::string_view kRollbackSwitch = "/U";
constexpr std::string_view kAbortMarker = R"(objetos\abort.ver)";
constexpr std::string_view kNextVersionMarker = R"(objetos\update.ver)";

constexpr std::string_view kUsage =
    "Usage: runkiv PROGRAM [NAME=VALUE]...\n"
    "Starts kiv in its place: waits for a kiv that started it to end, applies waiting updates,\n"
    "checks the program files, and starts kiv with the same words, lower-cased.\n"
    "  ddir=FOLDER   the folder that holds kiv; else that of runkiv\n"
    "  /U            offers to go back to an earlier version first\n"
    "  RQZ_NO_FED    does all of it but start kiv\n"
    "  -h, --help    show this text\n";

std::string Lock_Name(std::string directory) {
  std::ranges::replace_if(
      directory, [](char c) { return c == ':' || c == '\\'; }, '_');
  return directory;
}

// A signal ends the launcher between its steps, and then it starts nothing.
bool Ends_By_Signal(const CRunKiv& run) {
  if (!End_Was_Asked()) return false;
  run.Launcher_Log("Fin pedido por la senal {}. No se ejecuta la aplicacion.", End_Signal());
  return true;
}

bool Parent_Is_Kiv() {
  const auto parent = Executable_Of(getppid());
  return parent && Is_Program_Named(Program_Path(*parent), "kiv");
}

// A main program that restarts itself starts the launcher first, and only then ends.
bool Wait_For_Parent(const CRunKiv& run) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (Parent_Is_Kiv()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run.Launcher_Log("Error. Proceso KIV padre no finalizo, asi que no es posible continuar.");
      notices::Tell(
          "Atención"_ansi,
          "No se pudo lanzar la aplicación de Corvane. \nLa misma aplicación está corriendo "
          "todavía. Por favor, vuelva a intentar."_ansi,
          BoxIcon::Error, "&Aceptar");
      return false;
    }
    if (Wait_For_End_Signal(100ms)) return !Ends_By_Signal(run);
  }
  return true;
}

bool Wants_Rollback(const CRunKiv& run, const std::string& commandLine) {
  const std::vector<std::string> words = Split_Command_Line(Ansi_Upper(commandLine));
  if (std::ranges::find(words, kRollbackSwitch) != words.end()) {
    run.Launcher_Log("Parametro de backstep ({}) encontrado en linea de comandos.",
                     kRollbackSwitch);
    return true;
  }
  environment::Set("QZEXECPROG", From_Utf8(Executable_Path().native()));
  environment::Set("QZCOMDLINE", commandLine);
  if (!Watch_For_Rollback_Key(2s)) return false;
  const bool confirmed = notices::Ask(
      "RunKiv. Atencion!",
      "Ud. ha presionado una tecla con la cual puede activar el proceso de regreso\n"
      "a la versión que estaba corriendo anteriormente en este equipo.\n\n"
      "Para iniciar el proceso deberá ingresar la clave proporcionada por soporte técnico.\n\n"
      "Desea realmente ejecutar esta operación? "_ansi,
      BoxIcon::Question);
  run.Launcher_Log("El usuario {} ha confirmado la activacion del proceso de backstep.",
                   confirmed ? "" : "NO");
  return confirmed;
}

// False when the launcher is to end.
bool Offer_Rollback(const CRunKiv& run, const std::string& commandLine,
                    LauncherLock& installation) {
  if (!Wants_Rollback(run, commandLine)) {
    run.Launcher_Log(
        "Proceso configurado para sacar copia de los archivos en los directorios backstep.");
    return true;
  }
  const Rollback outcome = Ask_Backstep(run, installation);
  // The question was closed by the signal, and nobody refused anything.
  if (Ends_By_Signal(run)) return false;
  switch (outcome) {
    case Rollback::Done:
      run.Launcher_Log(
          "Proceso configurado para NO Sacar copia de los archivos en los directorios backstep.");
      return true;
    case Rollback::Refused:
      run.Launcher_Log("El usuario ha dado una contrasena incorrecta para el proceso de backstep.");
      break;
    case Rollback::Failed:
      run.Launcher_Log("Error en el proceso de backstep. Los directorios backstep se conservan.");
      // The user gave the code and waits for the earlier version, which will not start.
      notices::Tell(
          "RunKiv. Atencion!",
          "No se pudo volver a la versión anterior: la instalación queda como estaba. El registro "
          "del lanzador dice por qué.\n\n"
          "The earlier version could not be restored: the installation is left as it was. The "
          "launcher's log says why.\n\n"
          "Não foi possível voltar à versão anterior: a instalação fica como estava. O registro "
          "do lançador diz por quê."_ansi,
          BoxIcon::Error, "&Aceptar");
      break;
    case Rollback::NoKey:
      run.Launcher_Log("Error. No hay clave para el proceso de backstep (QZ_BACKSTEP_KEY).");
      break;
    case Rollback::Busy: break;
  }
  return false;
}

// The new version's first run may leave a command to be run in the main program's place.
void Run_Abort_Command(const CRunKiv& run) {
  std::string command = run.Read_Marker_Line(kAbortMarker);
  if (command.size() > 1 && command.front() == '"' && command.back() == '"') {
    command = command.substr(1, command.size() - 2);
  }
  run.Launcher_Log("Ejecutando comando de archivo. [Archivo = {}] [Comando = {}]", kAbortMarker,
                   command);
  const UsersMask usersMask;
  if (!Failed(Open_With_Desktop(command))) return;
  run.Launcher_Log("Error ejecutando comando de archivo. [Archivo = {}] [Comando = {}]",
                   kAbortMarker, command);
  Start_Detached(Command_From_Line(command));
}

int Run(std::string commandLine) {
  const size_t noLaunch = commandLine.find(kNoLaunch);
  if (noLaunch != commandLine.npos) {
    commandLine.erase(0, commandLine.find_first_not_of(" ;,", noLaunch + kNoLaunch.size()));
  }
  CRunKiv run(commandLine, Get_Current_Dir());
  InstanceLock lock;
  if (lock.Acquire(Lock_Name(run.StartDirectory())) == InstanceLock::Outcome::AlreadyHeld) {
    run.Launcher_Log("Error. Archivo de memoria compartida ya existe.");
    return kExitRan;
  }
  if (!Wait_For_Parent(run)) return kExitRan;
  // The rollback takes the installation for itself once the code is given: no other start waits
  // for the question.
  LauncherLock installation(run);
  if (!Offer_Rollback(run, commandLine, installation)) return kExitRan;

  // Before or after the update, never inside it.
  if (Ends_By_Signal(run)) return kExitRan;
  // Nothing may be undone, moved or started over a half-moved update, nor while another launcher
  // moves one; what waits is read only then.
  if (!installation.Acquire()) {
    Ends_By_Signal(run);
    return kExitRan;
  }
  if (!Put_Back_Interrupted_Update(run, installation)) return kExitRan;
  run.Find_Update_Directory();
  Updater updater(run, installation);
  if (!updater.Apply_Pending_Updates()) return kExitRan;
  const bool nextVersion = run.Marker_Exists(kNextVersionMarker);
  // A launcher that ended after a new version's first run, on a signal or killed, left the rest
  // of that work, and the command that the run may have left in the application's place.
  const Updater::Outcome outcome = nextVersion         ? updater.Apply_Next_Version()
                                   : run.UpdateBegun() ? updater.Finish_Next_Version()
                                                       : Updater::Outcome::KeptEarlier;
  if (outcome == Updater::Outcome::Stop) return kExitRan;
  // The new version's first run holds the installation with this launcher and may move an update
  // into it; killed in the middle, it leaves its notes to this holder, before anything is started.
  if (outcome == Updater::Outcome::Installed && !Put_Back_Interrupted_Update(run, installation))
    return kExitRan;
  // Until the command has been looked for, the next start finishes the new version's work, as
  // does one that may change the installation after a start that could not finish it.
  if (Ends_By_Signal(run)) return kExitRan;
  if (outcome == Updater::Outcome::Installed && !run.Marker_Exists(kNextVersionMarker))
    run.EndUpdate();
  if (outcome == Updater::Outcome::Installed && run.Marker_Exists(kAbortMarker)) {
    installation.Release();
    lock.Release();
    Run_Abort_Command(run);
    return kExitRan;
  }
  // The lock stays held until the version that was checked has started: another start or the
  // main program's updater would otherwise move files under the check, which then fails on a
  // half-moved tree, or under the start, which then runs a mixed version. Once started, the main
  // program holds its own files. Only a question about files that differ waits without it, and
  // the boxes that tell the user what was done meanwhile are shown once it is let go.
  if (!updater.Verify_Program_Files() || noLaunch != commandLine.npos || Ends_By_Signal(run))
    return kExitRan;
  Process process;
  const bool started = run.Launch(process);
  installation.Release();
  return started ? kExitRan : kExitCouldNotStart;
}

}  // namespace
}  // namespace kiv::runkiv

// The program's main; see platform/loader.
extern "C" [[gnu::visibility("default")]] int Kiv_Program_Main(int argc, char** argv) {
  const std::vector<std::string> words = kiv::Program_Arguments(argc, argv);
  // Without a word there is nothing to start, and kiv would only say how it is used.
  if (words.empty() || kiv::Asks_For_Help(words)) {
    std::fputs(kiv::runkiv::kUsage.data(), words.empty() ? stderr : stdout);
    return words.empty() ? kiv::runkiv::kExitRan : EXIT_SUCCESS;
  }
  kiv::Catch_End_Signals();
  const int status = kiv::runkiv::Run(kiv::Join_Command_Line(words));
  std::quick_exit(kiv::Exit_Status_After_Signal(status));
}

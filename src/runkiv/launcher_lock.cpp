/*
 * Takes the installation's lock for the launcher and turns each outcome of the attempt into a log
 * line, a box for the user, or leave to go on. Acquire hands the lock two callbacks that open and
 * drive the progress window during a wait, and then maps the outcome to true or false. While the
 * lock is held, Tell only queues its boxes; Release shows them after letting go. Boxes about a
 * lock that was not obtained bypass that queue and appear at once.
 */
#include "runkiv/launcher_lock.h"

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/end_signals.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {

void LauncherLock::Release() {
  // The order matters: a box waits for its user, and other launchers would wait with it if the
  // lock were still held.
  lock_.Release();
  // The exchange empties the queue before the first box opens, so a second Release, as from the
  // destructor after an explicit one, shows nothing twice.
  for (const Notice& notice : std::exchange(heldBack_, {}))
    notices::Tell(notice.caption, notice.text, notice.icon, "&Aceptar");
}

void LauncherLock::Tell(std::string_view caption, std::string text, BoxIcon icon) {
  // A negative descriptor means that the installation is not held, so nobody is kept waiting by a
  // box shown now.
  if (Descriptor() < 0) return notices::Tell(caption, text, icon, "&Aceptar");
  // The caption is copied because the box is shown after this call, when the caller's text behind
  // the view may be gone.
  heldBack_.push_back({std::string(caption), std::move(text), icon});
}

// This user may change the installation but not take its lock for writing: it would change it
// beside another who does the same, or who holds it.
bool LauncherLock::Refuse() {
  const std::string path = InstallationLock::Path_Of(run_.BaseDirectory());
  // Something else standing at the lock file's name calls for other advice than a missing write
  // permission, so it gets its own message.
  if (lock_.Standing()) return Refuse_Standing(path, lock_.Standing()->Line());
  run_.Launcher_Log(
      "Error. No se puede bloquear la instalacion para cambiarla: este usuario puede escribir la "
      "instalacion pero no su archivo de bloqueo. No se ejecuta la aplicacion. [Error = {}] "
      "[Archivo = {}].",
      lock_.Error(), path);
  // fmt::runtime turns off the compile-time check of the format, so the placeholders must be
  // matched to the arguments by hand: one path fills {0} in all three languages.
  notices::Tell(
      "Atención"_ansi,
      fmt::format(
          fmt::runtime(
              "Esta instalación no se puede bloquear para actualizarla: este usuario no puede "
              "escribir "
              "{0}. La aplicación no se inicia; quien creó ese archivo puede iniciarla una vez, o "
              "darle "
              "permiso de escritura.\n\n"
              "This installation cannot be locked to update it: this user may not write {0}. The "
              "application does not start; whoever made that file may start it once, or give it "
              "write "
              "permission.\n\n"
              "Esta instalação não pode ser bloqueada para atualizá-la: este usuário não pode "
              "escrever "
              "{0}. A aplicação não é iniciada; quem criou esse arquivo pode iniciá-la uma vez, ou "
              "dar "
              "permissão de escrita a ele."_ansi),
          path),
      BoxIcon::Warning, "&Aceptar");
  // The result is constant so that Acquire can return this call directly as its own refusal.
  return false;
}

// Another user who may change the installation left something at the lock file's name that is no
// file of its own, as a link or a named pipe: whoever this user is, it is no lock to hold.
bool LauncherLock::Refuse_Standing(const std::string& path, const std::string& standing) {
  // The number logged is the fixed code CantAccessFile, not lock_.Error(), which this path does
  // not read.
  run_.Launcher_Log(
      "Error. No se puede bloquear la instalacion para cambiarla: {} (system error {}). No se "
      "ejecuta la aplicacion. [Archivo = {}].",
      standing, Number_Of(WinError::CantAccessFile), path);
  // Here {0} is what stands at the name and {1} is the path; a translation may reorder them but
  // must keep the numbers.
  notices::Tell(
      "Atención"_ansi,
      fmt::format(
          fmt::runtime(
              "Esta instalación no se puede bloquear para actualizarla: {0}. La aplicación no se "
              "inicia; quien puede cambiar la instalación debe quitar lo que hay en {1}.\n\n"
              "This installation cannot be locked to update it: {0}. The application does not "
              "start; whoever may change the installation must remove what stands at {1}.\n\n"
              "Esta instalação não pode ser bloqueada para atualizá-la: {0}. A aplicação não é "
              "iniciada; quem pode alterar a instalação deve remover o que está em {1}."_ansi),
          standing, path),
      BoxIcon::Warning, "&Aceptar");
  return false;
}

bool LauncherLock::Acquire(std::chrono::milliseconds limit) {
  const std::string& base = run_.BaseDirectory();
  std::unique_ptr<Progress> progress;
  // Both callbacks capture locals of this call by reference, so they may be used only while
  // lock_.Acquire below runs.
  const InstallationLock::Waiting waiting{
      .begins =
          [&](const std::string& beyondLocks) {
            run_.Launcher_Log(
                "Esperando a otro RunKiv que actualiza la instalacion. [Archivo = {}]{}.",
                InstallationLock::Path_Of(base),
                beyondLocks.empty()
                    ? ""
                    : fmt::format(" [Lo tiene {}, cuyos bloqueos no se ven: el recurso "
                                  "compartido no los lleva entre ellos]",
                                  beyondLocks));
            // The window is first made here, so `begins` has to run before `pause`, which uses
            // `progress` without a check. Without a wait no window opens.
            progress = Open_Progress();
            progress->Show_Progress_Text(
                "Otro inicio de la aplicación está actualizando la instalación. Esperando que "
                "termine..."_ansi);
          },
      .pause =
          [&](std::chrono::milliseconds time) {
            progress->Pause(time);
            // False asks the lock to stop waiting because an end signal has come.
            return !End_Was_Asked();
          },
  };
  // Held and Unguarded both let the launcher go on. Ended returns without a box, since the user or
  // system asked for the end; only Busy leaves the switch for the message below.
  switch (lock_.Acquire(base, waiting, limit)) {
    case InstallationLock::Outcome::Held: return true;
    case InstallationLock::Outcome::Unguarded:
      run_.Launcher_Log("Error. No se puede bloquear la instalacion. [Error = {}] [Archivo = {}].",
                        lock_.Error(), InstallationLock::Path_Of(base));
      return true;
    case InstallationLock::Outcome::Ended: return false;
    case InstallationLock::Outcome::Refused: return Refuse();
    case InstallationLock::Outcome::Busy: break;
  }
  // Closes the waiting window first; otherwise it would still say that the launcher waits while
  // the box below says that it has given up.
  progress.reset();
  run_.Launcher_Log(
      "Error. Otro RunKiv sigue actualizando la instalacion. No se ejecuta la aplicacion.");
  notices::Tell(
      "Atención"_ansi,
      "Otro inicio de la aplicación sigue actualizando esta instalación. La aplicación no se "
      "inicia ahora; vuelva a intentarlo cuando haya terminado.\n\n"
      "Another start of the application is still updating this installation. The application "
      "does not start now; please try again once it has finished.\n\n"
      "Outro início da aplicação ainda está atualizando esta instalação. A aplicação não é "
      "iniciada agora; tente de novo quando tiver terminado."_ansi,
      BoxIcon::Warning, "&Aceptar");
  return false;
}

}  // namespace kiv::runkiv

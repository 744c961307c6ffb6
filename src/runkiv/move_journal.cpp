/*
 * Connects the journal of file moves to the launcher: its lines go to the launcher's log, and its
 * results become boxes for the user. At a start, the launcher has an interrupted move put back and
 * goes on only if none was found or all was restored. Boxes go through the launcher's lock, so
 * they appear once the installation is let go, while the log is written at once.
 */
#include "runkiv/move_journal.h"

#include "kiv/notices/notices.h"
#include "platform/code_page.h"

namespace kiv::runkiv {
namespace {

JournalLog Launcher_Log_Of(const CRunKiv& run) {
  // The callback keeps a reference, so `run` must outlive whatever holds it. The line is passed as
  // an argument, not as the format, so braces in it, as in a file name, are not taken for
  // placeholders.
  return [&run](const std::string& line) { run.Launcher_Log("{}", line); };
}

// The files are those from before the rollback again, and it may be asked for once more.
void Tell_Rollback_Undone(LauncherLock& installation) {
  installation.Tell(
      "Atención"_ansi,
      "El regreso a la versión anterior se interrumpió y se deshizo: la aplicación se inicia con "
      "la versión que tenía antes. Puede pedir el regreso de nuevo.\n\n"
      "The rollback to the earlier version was interrupted and has been undone: the application "
      "starts with the version it had before. The rollback can be asked for again.\n\n"
      "O retorno à versão anterior foi interrompido e desfeito: a aplicação é iniciada com a "
      "versão que tinha antes. O retorno pode ser pedido de novo."_ansi,
      BoxIcon::Warning);
}

}  // namespace

MoveJournal Launcher_Journal(const CRunKiv& run) {
  // The journal carries the logging callback with it, and so must not outlive `run`.
  return MoveJournal(run.BaseDirectory(), Launcher_Log_Of(run));
}

bool Put_Back_Interrupted_Update(const CRunKiv& run, LauncherLock& installation) {
  // Reads and changes the installation's files, so the caller must hold the lock by now.
  const std::optional<Interruption> interruption =
      Put_Back_Interrupted_Move(run.BaseDirectory(), Launcher_Log_Of(run));
  if (!interruption) return true;
  const bool rollback = interruption->work == Work::Rollback;
  if (interruption->putBack) {
    // Only an undone rollback is told to the user; an undone update passes without a box here.
    if (rollback) Tell_Rollback_Undone(installation);
    return true;
  }
  run.Launcher_Log(
      "Error restaurando la version anterior. No se ejecuta la aplicacion; se reintentara en el "
      "proximo inicio.");
  // Both branches refuse the start and differ only in whether the text speaks of a rollback or an
  // update.
  if (rollback) {
    installation.Tell(
        "Atención"_ansi,
        "Un regreso a la versión anterior que se interrumpió no se pudo deshacer del "
        "todo. Mientras la versión no esté completa la aplicación no se inicia; el "
        "próximo inicio intentará restaurarla de nuevo. Vea qz.log.\n\n"
        "An interrupted rollback could not be wholly undone. While the version is not "
        "whole the application does not start; the next start tries again to put it "
        "back. See qz.log.\n\n"
        "Um retorno à versão anterior que foi interrompido não pôde ser desfeito por "
        "completo. Enquanto a versão não estiver completa a aplicação não é iniciada; o "
        "próximo início tentará restaurá-la de novo. Veja qz.log."_ansi,
        BoxIcon::Warning);
    return false;
  }
  installation.Tell(
      "Atención"_ansi,
      "Una actualización interrumpida no se pudo deshacer del todo. Mientras la versión "
      "anterior no esté completa la aplicación no se inicia; el próximo inicio "
      "intentará restaurarla de nuevo. Vea qz.log.\n\n"
      "An interrupted update could not be wholly undone. While the earlier version is "
      "not whole the application does not start; the next start tries again to put it "
      "back. See qz.log.\n\n"
      "Uma atualização interrompida não pôde ser desfeita por completo. Enquanto a "
      "versão anterior não estiver completa a aplicação não é iniciada; o próximo "
      "início tentará restaurá-la de novo. Veja qz.log."_ansi,
      BoxIcon::Warning);
  // On false the launcher's Run returns, and the destructor of its LauncherLock lets the
  // installation go and then shows the box queued above.
  return false;
}

}  // namespace kiv::runkiv

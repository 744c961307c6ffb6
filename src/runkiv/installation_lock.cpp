#include "runkiv/installation_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/end_signals.h"
#include "qz/base/directories.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLockFile = R"(versions\lock)";
constexpr auto kPoll = 100ms;

// A lock file made under its first user's umask would let the other users, who may change the
// installation as much, take only locks for reading, and those do not keep them from one another.
// So its owner gives it the write permission that its folder gives, with the folder's group.
void Share_As_Its_Folder(const File& file, const fs::path& path) {
  struct stat own {};
  struct stat folder {};
  if (fstat(file.Get(), &own) != 0 || own.st_uid != geteuid() ||
      stat(path.parent_path().c_str(), &folder) != 0)
    return;
  mode_t wanted = own.st_mode & ALLPERMS;
  if (folder.st_mode & S_IWGRP) {
    wanted |= S_IRGRP | S_IWGRP;
    if (own.st_gid != folder.st_gid) fchown(file.Get(), static_cast<uid_t>(-1), folder.st_gid);
  }
  if (folder.st_mode & S_IWOTH) wanted |= S_IROTH | S_IWOTH;
  if (wanted != (own.st_mode & ALLPERMS)) fchmod(file.Get(), wanted);
}

}  // namespace

// One that cannot write the file may still wait for those that can, with a lock for reading. A
// lock granted while another launcher's live mark says that it holds the installation only means
// that the share does not carry locks between the two: it is let go again.
InstallationLock::Attempt InstallationLock::Try(const fs::path& path) {
  struct flock lock {
    .l_type = F_WRLCK
  };
  if ((fcntl(file_.Get(), F_GETFL) & O_ACCMODE) == O_RDONLY) lock.l_type = F_RDLCK;
  if (fcntl(file_.Get(), F_OFD_SETLK, &lock) != 0) {
    error_ = errno;
    return error_ == EAGAIN || error_ == EACCES ? Attempt::Busy : Attempt::Unavailable;
  }
  mark_ = HolderMark::Take(path);
  const std::optional<Holder> other = Find_Holder_Beyond_Locks(path, mark_ ? &*mark_ : nullptr);
  if (!other) return Attempt::Held;
  mark_.reset();
  lock.l_type = F_UNLCK;
  fcntl(file_.Get(), F_OFD_SETLK, &lock);
  beyondLocks_ = other->Describe();
  return Attempt::Busy;
}

void InstallationLock::Release() {
  mark_.reset();
  file_.Close();
}

bool InstallationLock::Go_On_Unguarded(std::string_view path) {
  Release();
  run_.Launcher_Log("Error. No se puede bloquear la instalacion. [Error = {}] [Archivo = {}].",
                    error_, path);
  return true;
}

bool InstallationLock::Acquire(std::chrono::milliseconds limit) {
  const std::string path = run_.UnderBase(kLockFile);
  Create_Directory_Path(path, false);
  const fs::path native = Native_Path(path);
  if (!Failed(file_.Open(native, O_RDWR | O_CREAT | O_NOFOLLOW))) {
    Share_As_Its_Folder(file_, native);
  } else if (Failed(file_.Open(native, O_RDONLY | O_NOFOLLOW))) {
    error_ = errno;
    return Go_On_Unguarded(path);
  }
  beyondLocks_.clear();
  Attempt attempt = Try(native);
  if (attempt == Attempt::Held) return true;
  std::unique_ptr<Progress> progress;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (attempt == Attempt::Busy) {
    run_.Launcher_Log(
        "Esperando a otro RunKiv que actualiza la instalacion. [Archivo = {}]{}.", path,
        beyondLocks_.empty()
            ? ""
            : fmt::format(" [Lo tiene {}, cuyos bloqueos no se ven: el recurso compartido no los "
                          "lleva entre ellos]",
                          beyondLocks_));
    progress = Open_Progress();
    progress->Show_Progress_Text(
        "Otro inicio de la aplicación está actualizando la instalación. Esperando que "
        "termine..."_ansi);
  }
  // Two launchers that cannot see each other's locks take turns at random moments.
  std::uniform_int_distribution<int> jitter(0, 2 * static_cast<int>(kPoll.count()));
  while (attempt == Attempt::Busy && std::chrono::steady_clock::now() < deadline) {
    progress->Pause(kPoll + std::chrono::milliseconds(beyondLocks_.empty() ? 0 : jitter(random_)));
    if (End_Was_Asked()) {
      Release();
      return false;
    }
    attempt = Try(native);
  }
  if (attempt == Attempt::Held) return true;
  if (attempt == Attempt::Unavailable) return Go_On_Unguarded(path);
  Release();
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

#include "qz/base/updates/installation_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/paths.h"
#include "qz/base/directories.h"
#include "qz/base/updates/installation_modes.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 100ms;

// A passed lock keeps out other processes only: the holders of this process, as the updaters of
// several agents, take it in turn, as they would take a lock of their own.
struct {
  std::mutex mutex;
  bool held = false;
} passed;

// A lock file made under its first user's umask, or in a versions folder made so, would let the
// other users, who may change the installation as much, open it only for reading, and so never
// hold it. So its owner gives it the write permission that the installation's folder, or its
// versions folder, gives, with the group of the folder that gives it.
void Share_As_The_Installation(const File& file, const fs::path& base, const fs::path& versions) {
  struct stat own {};
  if (fstat(file.Get(), &own) != 0 || !Is_Own_Entry(own)) return;
  mode_t wanted = own.st_mode & ALLPERMS;
  std::optional<gid_t> group;
  for (const fs::path& folder : {base, versions}) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) continue;
    if (status.st_mode & S_IWGRP) {
      wanted |= S_IRGRP | S_IWGRP;
      if (!group) group = status.st_gid;
    }
    if (status.st_mode & S_IWOTH) wanted |= S_IROTH | S_IWOTH;
  }
  if (group && own.st_gid != *group) fchown(file.Get(), static_cast<uid_t>(-1), *group);
  if (wanted != (own.st_mode & ALLPERMS)) fchmod(file.Get(), wanted);
}

// Opens the lock file where it stands, and without waiting: a named pipe that another user of the
// installation left at its name would keep a start that opens it for reading waiting for ever.
// What is not a regular file there is no lock file, and fails with EINVAL, or with ELOOP for a
// link, and `standing` says what it is. A second name of another file is opened all the same: its
// lock excludes as well, and it keeps its modes.
bool Open_Lock_File(File& file, const fs::path& path, int flags,
                    std::optional<DiskRefusal>& standing) {
  standing.reset();
  if (Failed(file.Open(path, flags | O_NOFOLLOW | O_NONBLOCK))) {
    if (errno == ELOOP || errno == ENXIO) {
      const int failure = errno;
      Describe_Standing(path, standing.emplace());
      errno = failure;
    }
    return false;
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    file.Close();
    Describe_Standing(path, standing.emplace());
    errno = EINVAL;
    return false;
  }
  return true;
}

// A user who may write the installation's folder, or its versions folder, may change the
// installation: such a one must hold its lock for writing, or not at all.
bool May_Change(const fs::path& base, const fs::path& versions) {
  return access(base.c_str(), W_OK) == 0 || access(versions.c_str(), W_OK) == 0;
}

}  // namespace

std::string InstallationLock::Path_Of(std::string_view base) {
  std::string path(base);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + R"(versions\lock)";
}

// One that may only read the installation, and so not write the file, may still wait for those
// that change it, with a lock for reading, and keep them out while it checks and starts what is
// there; it changes nothing. A lock granted while another holder's live mark says that it holds the
// installation only means that the share does not carry locks between the two: it is let go again.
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

// The runner passed its lock when the descriptor that the variable names is this very lock file.
// A program that the passed one runs in turn has no such descriptor, or another file under it.
bool InstallationLock::Take_Passed(const fs::path& path) {
  const char* passed = std::getenv(std::string(kPassedInstallationLock).c_str());
  int descriptor = -1;
  if (passed == nullptr ||
      std::from_chars(passed, passed + std::strlen(passed), descriptor).ec != std::errc() ||
      descriptor < 0)
    return false;
  bool named = false;
  if (Failed(Still_Named(descriptor, path, named)) || !named) return false;
  // A copy of the descriptor shares its lock, and letting it go leaves the passed one held.
  const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  file_ = File(copy);
  return true;
}

InstallationLock::Attempt InstallationLock::Try_Passed() {
  const std::lock_guard guard(passed.mutex);
  if (passed.held) return Attempt::Busy;
  passed.held = holdsPassed_ = true;
  return Attempt::Held;
}

void InstallationLock::Release() {
  if (std::exchange(holdsPassed_, false)) {
    const std::lock_guard guard(passed.mutex);
    passed.held = false;
  }
  mark_.reset();
  file_.Close();
}

InstallationLock::Outcome InstallationLock::Acquire(std::string_view base, const Waiting& waiting,
                                                    std::chrono::milliseconds limit) {
  const std::string path = Path_Of(base);
  const fs::path native = Native_Path(path);
  const fs::path versions = native.parent_path();
  // Whoever may change the installation may have to take its lock, and so write what it makes.
  const mode_t bits = Installation_Bits(base);
  Create_Shared_Directory_Path(path.substr(0, path.rfind('\\')), bits);
  Share_With_Installation(versions, bits);
  const bool isPassed = Take_Passed(native);
  if (!isPassed) {
    if (Open_Lock_File(file_, native, O_RDWR | O_CREAT, standing_)) {
      Share_As_The_Installation(file_, Native_Path(base), versions);
    } else {
      error_ = errno;
      // A lock for reading would be shared with any other such user: both would change the
      // installation at once. Nor is a pipe a lock that keeps anybody out, nor a link, where none
      // would then be taken.
      if ((error_ == EACCES || error_ == EPERM || error_ == EINVAL || error_ == ELOOP) &&
          May_Change(Native_Path(base), versions)) {
        Release();
        return Outcome::Refused;
      }
      if (!Open_Lock_File(file_, native, O_RDONLY, standing_)) {
        error_ = errno;
        Release();
        return Outcome::Unguarded;
      }
    }
  }
  beyondLocks_.clear();
  const auto attemptOnce = [&] { return isPassed ? Try_Passed() : Try(native); };
  Attempt attempt = attemptOnce();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (attempt == Attempt::Busy) waiting.begins(beyondLocks_);
  // Two that cannot see each other's locks take turns at random moments.
  std::uniform_int_distribution<int> jitter(0, 2 * static_cast<int>(kPoll.count()));
  while (attempt == Attempt::Busy && std::chrono::steady_clock::now() < deadline) {
    if (!waiting.pause(kPoll +
                       std::chrono::milliseconds(beyondLocks_.empty() ? 0 : jitter(random_)))) {
      Release();
      return Outcome::Ended;
    }
    attempt = attemptOnce();
  }
  if (attempt == Attempt::Held) return Outcome::Held;
  Release();
  return attempt == Attempt::Unavailable ? Outcome::Unguarded : Outcome::Busy;
}

}  // namespace kiv

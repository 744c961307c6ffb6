#include "platform/file.h"

#include <dirent.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <regex>

#include "platform/holder_mark.h"
#include "platform/process.h"

namespace kiv {
namespace {

WinError Outcome_Of(int result) { return result < 0 ? Win_Error(errno) : WinError::None; }

// Grows with what arrives, so that a count taken from a damaged file allocates nothing.
template <typename ReadSome>
WinError Read_Up_To(size_t count, std::string& bytes, ReadSome readSome) {
  constexpr size_t kFirstStep = 64 * 1024;
  size_t done = 0;
  WinError error = WinError::None;
  while (done < count) {
    bytes.resize(std::min(count, std::max(kFirstStep, 2 * done)));
    const ssize_t got =
        TEMP_FAILURE_RETRY(readSome(bytes.data() + done, bytes.size() - done, done));
    if (got < 0) error = Win_Error(errno);
    if (got <= 0) break;
    done += got;
  }
  bytes.resize(done);
  return error;
}

template <typename WriteSome>
WinError Write_All(std::string_view bytes, WriteSome writeSome) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put =
        TEMP_FAILURE_RETRY(writeSome(bytes.data() + done, bytes.size() - done, done));
    if (put < 0) return Win_Error(errno);
    done += put;
  }
  return WinError::None;
}

// Replacing a symbolic link would cut it off from the file that it stands for.
fs::path Behind_Links(const fs::path& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real;
}

// In a folder that several users write, as an installation or a shared data folder, a writer of
// another user that was killed leaves its new version too, and its owner may never come that way
// again. /proc may hide the processes of other users, but kill() still finds them.
bool Left_By_Ended_Writer(const fs::path& path, pid_t writer) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (status.st_uid == geteuid()) return Left_By_Ended_Process(path, writer, S_IFREG);
  return writer != getpid() && !Process_Exists(writer) && kill(writer, 0) != 0 && errno == ESRCH;
}

// Removes what a draft folder holds, through the folder that was opened: only files, as only a
// library's drafts and their journals go there.
void Empty_Draft_Folder(int folder) {
  const int listed = dup(folder);
  DIR* entries = listed < 0 ? nullptr : fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) close(listed);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") unlinkat(folder, entry->d_name, 0);
  }
  closedir(entries);
}

// Opens the folder where it stands, for its lock.
Descriptor Open_Own_Folder(const fs::path& path) { return Open_Folder(path, O_NOFOLLOW); }

constexpr char kDraftFolderKind[] = "drafts";

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = other.Release();
  }
  return *this;
}

void Descriptor::Close() {
  if (IsOpen()) close(Release());
}

WinError File::Open(const fs::path& path, int flags, mode_t mode) {
  const int descriptor = TEMP_FAILURE_RETRY(open(path.c_str(), flags | O_CLOEXEC, mode));
  const WinError error = descriptor < 0 ? Win_Error(errno, path) : WinError::None;
  *this = File(descriptor);
  struct stat status;
  if (IsOpen() && fstat(Get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    Close();
    return WinError::AccessDenied;
  }
  return error;
}

WinError File::LockShared() { return Outcome_Of(flock(Get(), LOCK_SH | LOCK_NB)); }

WinError File::LockExclusive() { return Outcome_Of(flock(Get(), LOCK_EX | LOCK_NB)); }

WinError File::Read(size_t count, std::string& bytes) const {
  return Read_Up_To(count, bytes, [&](char* to, size_t n, size_t) { return read(Get(), to, n); });
}

WinError File::ReadAt(uint64_t offset, size_t count, std::string& bytes) const {
  return Read_Up_To(count, bytes, [&](char* to, size_t n, size_t done) {
    return pread(Get(), to, n, static_cast<off_t>(offset + done));
  });
}

WinError File::Write(std::string_view bytes) const {
  return Write_All(bytes,
                   [&](const char* from, size_t n, size_t) { return write(Get(), from, n); });
}

WinError File::WriteAt(uint64_t offset, std::string_view bytes) const {
  return Write_All(bytes, [&](const char* from, size_t n, size_t done) {
    return pwrite(Get(), from, n, static_cast<off_t>(offset + done));
  });
}

uint64_t File::Size() const {
  uint64_t size = 0;
  return Failed(Size(size)) ? 0 : size;
}

WinError File::Size(uint64_t& size) const {
  // Asked of the file system itself: a share may answer from what this machine saw of the file a
  // moment ago, before a program through another mount changed it and let it go, and a change made
  // from that size would cut off what the other wrote. The answer also drops what this machine
  // keeps of the file's contents where the file has changed since.
  struct statx fresh {};
  if (statx(Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh) == 0) {
    size = fresh.stx_size;
    return WinError::None;
  }
  if (errno != ENOSYS && errno != EINVAL) return Win_Error(errno);
  struct stat status;
  if (fstat(Get(), &status) != 0) return Win_Error(errno);
  size = status.st_size;
  return WinError::None;
}

WinError File::Truncate(uint64_t size) const {
  return Outcome_Of(ftruncate(Get(), static_cast<off_t>(size)));
}

WinError File::Sync() const { return Outcome_Of(fsync(Get())); }

WinError Read_Whole_File(const fs::path& path, std::string& bytes) {
  File file;
  if (const WinError error = file.Open(path, O_RDONLY); Failed(error)) return error;
  return file.Read(SIZE_MAX, bytes);
}

std::optional<std::string> Read_Whole_File(const fs::path& path) {
  std::string bytes;
  if (Failed(Read_Whole_File(path, bytes))) return std::nullopt;
  return bytes;
}

FileReplacement::FileReplacement(const fs::path& target, Holding holding, Drafting drafting,
                                 std::optional<mode_t> mode)
    : target_(Behind_Links(target)) {
  static std::atomic<unsigned> serial;
  if (drafting == Drafting::InOwnFolder) {
    drafts_.emplace(target_);
    if (error_ = drafts_->Error(); Failed(error_)) return;
  }
  // Made with the modes that it is to have, never wider: a reader that opens it before they are
  // set would keep reading what the file keeps from it.
  struct stat status;
  const bool replaces = stat(target_.c_str(), &status) == 0;
  if (!mode && replaces) mode = status.st_mode & ACCESSPERMS;
  do {
    const std::string name = fmt::format(".kiv-{}-{}.tmp", getpid(), ++serial);
    temporary_ = drafts_ ? drafts_->Draft(name) : target_.parent_path() / name;
    error_ = Open_Side_File(file_, temporary_, O_WRONLY | O_CREAT | O_EXCL,
                            mode ? *mode & ACCESSPERMS : 0666);
  } while (error_ == WinError::AlreadyExists);
  if (!file_.IsOpen()) return;
  if (holding == Holding::Locked) Hold_While_Written(file_);
  // The umask may have narrowed them.
  if (mode) fchmod(file_.Get(), *mode & ACCESSPERMS);
}

FileReplacement::~FileReplacement() {
  if (file_.IsOpen()) unlink(temporary_.c_str());
}

WinError FileReplacement::Write(std::string_view bytes) {
  if (!Failed(error_)) error_ = file_.Write(bytes);
  return error_;
}

WinError FileReplacement::SetMode(mode_t mode) const {
  return Outcome_Of(fchmod(file_.Get(), mode));
}

WinError FileReplacement::AddModeBits(mode_t bits) const {
  struct stat status {};
  if (fstat(file_.Get(), &status) != 0) return Win_Error(errno);
  return SetMode((status.st_mode & ALLPERMS) | bits);
}

WinError FileReplacement::SetTimes(const std::array<struct timespec, 2>& times) const {
  return Outcome_Of(futimens(file_.Get(), times.data()));
}

WinError FileReplacement::Commit() {
  if (!Failed(error_)) error_ = file_.Sync();
  if (!Failed(error_)) error_ = Outcome_Of(Replace_Name(temporary_, target_) ? 0 : -1);
  if (Failed(error_)) return error_;
  file_.Close();
  inPlace_ = true;
  // Until its folder has reached the disk, a power cut may bring the earlier version back.
  error_ = Sync_Folder_Of(target_);
  return error_;
}

void Hold_While_Written(File& file) {
  file.LockExclusive();
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  fcntl(file.Get(), F_OFD_SETLK, &range);
}

bool Is_Held_While_Written(File& file) {
  // Refused, granted, or neither, as on a share that takes no locks of that kind.
  enum class Found { Held, Free, Untold };
  Found whole = Found::Untold;
  if (flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
    whole = Found::Free;
  } else if (errno == EWOULDBLOCK) {
    whole = Found::Held;
  }
  // For reading, as the file is open here only for that: it is refused while the writer holds its
  // lock for writing.
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  Found ranged = Found::Untold;
  if (fcntl(file.Get(), F_OFD_SETLK, &range) == 0) {
    ranged = Found::Free;
  } else if (errno == EAGAIN || errno == EACCES) {
    ranged = Found::Held;
  }
  return whole == Found::Held || ranged == Found::Held ||
         (whole == Found::Untold && ranged == Found::Untold);
}

bool Left_By_Ended_Process(const fs::path& path, pid_t owner, mode_t type) {
  struct stat status;
  return owner != getpid() && !Process_Exists(owner) && lstat(path.c_str(), &status) == 0 &&
         (status.st_mode & S_IFMT) == type && status.st_uid == geteuid();
}

void Sweep_Abandoned_Replacements(const fs::path& folder) {
  // A kind may stand before ".tmp", as in the drafts of kept copies: ".kiv-PID-N.KIND.tmp".
  static const std::regex kName(R"(\.kiv-([0-9]{1,9})-[0-9]+(?:\.([a-z-]+))?\.tmp)");
  // Over a share that carries no locks between machines, neither the number nor a lock tells
  // whether what another machine writes there is still being written: its holder marks beside the
  // files it holds do. A drafts folder is held by a whole-file lock alone, a new version by a
  // byte-range lock too, which tells wherever that machine's marks' locks are seen. Each asked
  // once, and only where something would be removed.
  std::optional<bool> folderOfAnotherMachine;
  std::optional<bool> fileOfAnotherMachine;
  const auto ofAnotherMachine = [&](std::optional<bool>& found, LockGuarding guarding) {
    if (!found) found = Another_Machine_Holds_In(folder, guarding);
    return *found;
  };
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::smatch parts;
    if (!std::regex_match(name, parts, kName)) continue;
    if (parts[2] == kDraftFolderKind) {
      // Nobody else may enter it, so only its user can empty it.
      if (!Left_By_Ended_Process(entry.path(), std::stoi(parts[1]), S_IFDIR)) continue;
      const Descriptor folder = Open_Own_Folder(entry.path());
      if (!folder.IsOpen() || flock(folder.Get(), LOCK_EX | LOCK_NB) != 0 ||
          ofAnotherMachine(folderOfAnotherMachine, LockGuarding::WholeFile)) {
        continue;
      }
      Empty_Draft_Folder(folder.Get());
      rmdir(entry.path().c_str());
      continue;
    }
    if (!Left_By_Ended_Writer(entry.path(), std::stoi(parts[1]))) continue;
    // The number may stand for a process of another machine or container that is still writing.
    File file;
    if (!Failed(Open_Side_File(file, entry.path(), O_RDONLY)) && !Is_Held_While_Written(file) &&
        !ofAnotherMachine(fileOfAnotherMachine, LockGuarding::ByteRange)) {
      unlink(entry.path().c_str());
    }
  }
}

DraftFolder::DraftFolder(const fs::path& beside) {
  const fs::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
  Sweep_Abandoned_Replacements(folder);
  static std::atomic<unsigned> serial;
  int made = -1;
  do {
    path_ = folder / fmt::format(".kiv-{}-{}.{}.tmp", getpid(), ++serial, kDraftFolderKind);
    // Never through a link at the name: mkdir makes a folder there or fails.
    made = mkdir(path_.c_str(), S_IRWXU);
  } while (made != 0 && errno == EEXIST);
  if (made != 0) {
    systemError_ = errno;
    error_ = Win_Error(errno, path_);
    path_.clear();
    return;
  }
  folder_ = Open_Own_Folder(path_);
  if (!folder_.IsOpen()) {
    systemError_ = errno;
    error_ = Win_Error(errno, path_);
    rmdir(path_.c_str());
    return;
  }
  // Where locks reach, a sweep from another machine, on which the number means nothing, waits for
  // it; a share that keeps no locks on folders leaves that to the number.
  flock(folder_.Get(), LOCK_EX | LOCK_NB);
}

DraftFolder::~DraftFolder() {
  if (!folder_.IsOpen()) return;
  Empty_Draft_Folder(folder_.Get());
  rmdir(path_.c_str());
}

WinError Replace_File(const fs::path& path, std::string_view bytes) {
  FileReplacement replacement(path);
  replacement.Write(bytes);
  return replacement.Commit();
}

}  // namespace kiv

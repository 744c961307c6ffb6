#include "platform/holder_mark.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/process.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kFirstLine = "KIV HOLDER 1";
constexpr std::string_view kNameInfix = ".held-";
constexpr size_t kSuffixDigits = 16;  // the random part of a mark's name, in hexadecimal
// A holder refreshes its marks this often; one that has not for much longer is gone.
constexpr auto kRefreshPeriod = 5s;
// Whoever may reach a mark may read it; only its holder writes it.
constexpr mode_t kMarkMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

std::string Trimmed_File(const char* path) {
  std::string text = Read_Whole_File(path).value_or("");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Clock ticks since the boot at which the process started; 0 when it cannot be told.
uint64_t Start_Of(pid_t process) {
  const std::optional<std::string> status = Read_Whole_File(fmt::format("/proc/{}/stat", process));
  if (!status) return 0;
  // The fields after the name, which is in parentheses and may hold some itself; the start is the
  // 22nd field, the 20th after the name.
  size_t at = status->rfind(") ");
  if (at == status->npos) return 0;
  at += 2;
  for (int field = 3; field < 22 && at != status->npos; ++field) {
    at = status->find(' ', at);
    if (at != status->npos) ++at;
  }
  uint64_t started = 0;
  if (at != status->npos)
    std::from_chars(status->data() + at, status->data() + status->size(), started);
  return started;
}

std::string Machine_Identity() {
  std::string machine = Trimmed_File("/etc/machine-id");
  if (machine.empty()) machine = Trimmed_File("/var/lib/dbus/machine-id");
  return machine + '/' + Trimmed_File("/proc/sys/kernel/random/boot_id");
}

std::string Host_Name() {
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string Encode(const Holder& holder) {
  return fmt::format("{}\nhost={}\nmachine={}\nprocess={}\nstarted={}\n", kFirstLine, holder.host,
                     holder.machine, holder.process, holder.started);
}

std::optional<Holder> Decode(std::string_view text) {
  if (!text.starts_with(kFirstLine)) return std::nullopt;
  Holder holder;
  int found = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t equals = line.find('=');
    if (equals == line.npos) continue;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    const auto number = [&](auto& into) {
      return std::from_chars(value.data(), value.data() + value.size(), into).ec == std::errc{};
    };
    if (name == "host") {
      holder.host = value;
      ++found;
    } else if (name == "machine") {
      holder.machine = value;
      ++found;
    } else if (name == "process" && number(holder.process)) {
      ++found;
    } else if (name == "started" && number(holder.started)) {
      ++found;
    }
  }
  // A mark is written whole before anybody may judge it by its content; a part of one is no mark.
  return found == 4 ? std::optional(holder) : std::nullopt;
}

bool Is_This_Machine(const Holder& holder) {
  const Holder self = This_Holder();
  return holder.host == self.host && holder.machine == self.machine;
}

bool Process_Lives(const Holder& holder) {
  if (!Process_Exists(holder.process)) return false;
  const uint64_t started = Start_Of(holder.process);
  return started == 0 || holder.started == 0 || started == holder.started;
}

struct flock Whole_File_Lock(short type) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  return request;
}

// Whether the share says that somebody holds a lock on the mark, when asked.
bool Lock_Is_Seen(const File& mark) {
  struct flock request = Whole_File_Lock(F_WRLCK);
  return fcntl(mark.Get(), F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
}

// Whether somebody holds the lock on the mark, as this process finds by trying to take it, for
// a moment, with the kind of lock that guards the files: a share may answer a question about a
// lock with the lock that it knows of, and still grant it to whoever asks for it. Only for a mark
// that says who holds it, whose holder has locked it already: the holder of a mark that says
// nothing yet may be about to lock it, and would be refused while this process holds the lock.
bool Lock_Is_Held(const File& mark) {
  struct flock request = Whole_File_Lock(F_RDLCK);
  if (fcntl(mark.Get(), F_OFD_SETLK, &request) == 0) {
    request.l_type = F_UNLCK;
    fcntl(mark.Get(), F_OFD_SETLK, &request);
    return false;
  }
  if (errno == EAGAIN || errno == EACCES) return true;
  // No lock can be taken here at all: what the share says of the holder's is all there is.
  return Lock_Is_Seen(mark);
}

// Whether the share keeps two opens of one file apart: a lock that one open holds is refused to
// another. Where the share keeps its programs' locks as the locks of one process, as FUSE lock
// forwarding does, the other is granted it, and a close of either lets both go. `path` is a new
// mark that this process has locked through its first open, which nobody else has opened.
bool Opens_Kept_Apart(const fs::path& path) {
  File other;
  if (Failed(Open_Side_File(other, path, O_RDWR))) return true;  // nothing tells otherwise
  struct flock request = Whole_File_Lock(F_WRLCK);
  return fcntl(other.Get(), F_OFD_SETLK, &request) != 0;
}

// The folders of files in which this process has found that locks do not hold.
class FoldersWithoutLocks {
 public:
  static FoldersWithoutLocks& Get() {
    static FoldersWithoutLocks& instance = *new FoldersWithoutLocks;
    return instance;
  }

  void Add(const fs::path& folder) {
    const std::scoped_lock lock(mutex_);
    folders_.push_back(folder);
  }

  bool Holds(const fs::path& folder) {
    const std::scoped_lock lock(mutex_);
    return std::ranges::find(folders_, folder) != folders_.end();
  }

 private:
  std::mutex mutex_;
  std::vector<fs::path> folders_;
};

// Whether the open still has the name that it was opened by: a holder removes its mark before it
// lets the lock go.
bool Still_Named(const File& file, const fs::path& path) {
  bool named = false;
  return !Failed(kiv::Still_Named(file.Get(), path, named)) && named;
}

std::optional<std::chrono::system_clock::time_point> Modified_At(const File& file) {
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec) +
                                               std::chrono::nanoseconds(status.st_mtim.tv_nsec));
}

// One path of a file however it was given, to tell whether two name the same mark.
fs::path Spelled_Alike(const fs::path& path) {
  std::error_code unknown;
  const fs::path whole = fs::absolute(path, unknown);
  return (unknown ? path : whole).lexically_normal();
}

// Keeps the marks of this process fresh. The thread lives while there are marks.
class Refresher {
 public:
  static Refresher& Get() {
    // Never destroyed: the thread may outlive any static object.
    static Refresher& instance = *new Refresher;
    return instance;
  }

  void Add(int descriptor, const fs::path& path) {
    const std::scoped_lock lock(mutex_);
    held_.push_back({descriptor, Spelled_Alike(path)});
    if (!std::exchange(running_, true)) std::thread([this] { Run(); }).detach();
  }

  void Remove(int descriptor) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(held_, [&](const Held& mark) { return mark.descriptor == descriptor; });
    if (held_.empty()) woken_.notify_all();
  }

  // Whether the mark is one of this process's, which it must not open: where a share keeps the
  // locks of a process, the close of that open would let its lock go.
  bool Holds(const fs::path& path) {
    const std::scoped_lock lock(mutex_);
    const fs::path spelled = Spelled_Alike(path);
    return std::ranges::any_of(held_, [&](const Held& mark) { return mark.path == spelled; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!held_.empty()) {
      woken_.wait_for(lock, kRefreshPeriod, [&] { return held_.empty(); });
      for (const Held& mark : held_) futimens(mark.descriptor, nullptr);
    }
    running_ = false;
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  struct Held {
    int descriptor;
    fs::path path;
  };
  std::vector<Held> held_;
  bool running_ = false;
};

std::string Random_Suffix() {
  std::array<unsigned char, kSuffixDigits / 2> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // Unique enough on one machine, and the creation refuses a name that is taken.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (size_t at = 0; at < bytes.size(); ++at)
      bytes[at] = static_cast<unsigned char>(now >> at * 8);
    bytes[0] ^= static_cast<unsigned char>(getpid());
  }
  std::string text;
  for (const unsigned char byte : bytes) text += fmt::format("{:02x}", byte);
  return text;
}

fs::path Mark_Prefix(const fs::path& file) {
  fs::path prefix = file;
  prefix += kNameInfix;
  return prefix;
}

// A mark's name is its file's, the infix and the random digits, exactly: a file of somebody else's
// whose name only begins so is not judged, nor ever removed.
bool Is_Mark_Name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  return name.size() == kSuffixDigits && std::ranges::all_of(name, [](char digit) {
           return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
         });
}

// A file that this user may not open, named as a mark is, that has been modified lately enough
// for a live holder's mark. Its lock, its content and its holder's process cannot be seen.
bool Unread_Mark_Is_Fresh(const fs::path& path, std::chrono::system_clock::time_point now) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::chrono::system_clock::time_point modified(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::nanoseconds(status.st_mtim.tv_nsec));
  return now - modified < kHolderMarkStaleAfter;
}

// What a holder killed before its mark was whole, or one still writing it, can have left.
bool Is_Part_Of_Mark(std::string_view text) {
  return text.starts_with(kFirstLine) || kFirstLine.starts_with(text);
}

}  // namespace

std::string Holder::Describe() const {
  if (!unreadMark.empty())
    return fmt::format("the holder whose mark {} this user may not read", unreadMark);
  return fmt::format("process {} on the machine {}", process, host.empty() ? machine : host);
}

Holder This_Holder() {
  static const Holder self{.host = Host_Name(),
                           .machine = Machine_Identity(),
                           .process = getpid(),
                           .started = Start_Of(getpid())};
  // A child made by fork is another process.
  if (self.process == getpid()) return self;
  return {.host = self.host,
          .machine = self.machine,
          .process = getpid(),
          .started = Start_Of(getpid())};
}

HolderMark::HolderMark(fs::path path, File file, bool locksHold)
    : path_(std::move(path)), file_(std::move(file)), locksHold_(locksHold) {
  Refresher::Get().Add(file_.Get(), path_);
}

HolderMark& HolderMark::operator=(HolderMark&& other) noexcept {
  if (this != &other) {
    Drop();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    locksHold_ = other.locksHold_;
  }
  return *this;
}

HolderMark::~HolderMark() { Drop(); }

void HolderMark::Drop() {
  if (!file_.IsOpen()) return;
  Refresher::Get().Remove(file_.Get());
  // Removed before its lock goes, so that nobody finds it without one.
  unlink(path_.c_str());
  file_.Close();
}

bool HolderMark::Kept() const {
  struct stat there {};
  if (stat(path_.c_str(), &there) != 0) return errno != ENOENT && errno != ESTALE;
  struct stat held {};
  // An open file renamed away in its place, as a share keeps one that was removed, is not there.
  return fstat(file_.Get(), &held) != 0 || Is_Same_File(held, there);
}

std::optional<std::chrono::system_clock::time_point> HolderMark::Touch() const {
  // Through the descriptor that holds the lock: where a share keeps the locks of a process rather
  // than of an open file, closing another descriptor of the mark would let the lock go.
  if (futimens(file_.Get(), nullptr) != 0) return std::nullopt;
  return Modified_At(file_);
}

std::optional<HolderMark> HolderMark::Take(const fs::path& file) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::path path = Mark_Prefix(file);
    path += Random_Suffix();
    File mark;
    if (const WinError error = Open_Side_File(mark, path, O_RDWR | O_CREAT | O_EXCL, kMarkMode);
        Failed(error)) {
      if (error == WinError::AlreadyExists) continue;
      return std::nullopt;
    }
    // A mark that a user's umask kept from the others would leave them blind to this holder. What
    // it says is no secret from those who may reach the file: its host, machine and process.
    fchmod(mark.Get(), kMarkMode);
    // Locked before it says anything, so that a mark whose lock cannot be seen was written where
    // locks do not reach. Where no lock can be taken at all, none reaches anybody.
    struct flock request = Whole_File_Lock(F_WRLCK);
    const bool locked = fcntl(mark.Get(), F_OFD_SETLK, &request) == 0;
    // Where a second open of the mark is granted its lock too, the locks of the files beside it
    // keep nobody out either. The mark then holds no lock, so that every program that finds it,
    // through this share or another way to the folder, knows that its locks do not reach this
    // one; and this program takes every live holder that it finds there for one beyond its locks.
    const bool locksHold = !locked || Opens_Kept_Apart(path);
    if (!locksHold) {
      request.l_type = F_UNLCK;
      fcntl(mark.Get(), F_OFD_SETLK, &request);
      FoldersWithoutLocks::Get().Add(Spelled_Alike(path).parent_path());
    }
    if (Failed(mark.Write(Encode(This_Holder())))) {
      unlink(path.c_str());
      return std::nullopt;
    }
    return HolderMark(std::move(path), std::move(mark), locksHold);
  }
  return std::nullopt;
}

std::optional<Holder> Find_Holder_Beyond_Locks(const fs::path& file, const HolderMark* own,
                                               const File* opened) {
  const fs::path prefix = Mark_Prefix(file);
  const std::string namePrefix = prefix.filename().string();
  fs::path folder = prefix.parent_path();
  if (folder.empty()) folder = ".";

  std::optional<std::chrono::system_clock::time_point> now;
  if (own != nullptr) now = own->Touch();
  if (!now) now = std::chrono::system_clock::now();
  // Whether a lock that another holder holds keeps this program out.
  const bool locksHold =
      own != nullptr ? own->LocksHold()
                     : !FoldersWithoutLocks::Get().Holds(Spelled_Alike(prefix).parent_path());

  // A mark of a user who could not have changed the file holds nothing of it: it neither keeps
  // the file's users out nor is swept by them.
  struct stat data {};
  const bool judged =
      (opened != nullptr ? fstat(opened->Get(), &data) : stat(file.c_str(), &data)) == 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!Is_Mark_Name(name, namePrefix)) continue;
    if (own != nullptr && name == own->Path().filename().string()) continue;
    if (Refresher::Get().Holds(entry.path())) continue;  // another of this process's own
    struct stat standing {};
    // A mark plays nothing into the file, it only keeps others out of it: the superuser's, as a
    // batch's, keeps them out of every file.
    if (judged && lstat(entry.path().c_str(), &standing) == 0 && S_ISREG(standing.st_mode) &&
        standing.st_uid != 0 && !Could_Change(standing.st_uid, data)) {
      continue;
    }
    // Without waiting: a pipe of that name would stop every program of the file here, under its
    // change lock. What is not a regular file is no mark.
    File mark;
    if (const WinError error = Open_Side_File(mark, entry.path(), O_RDONLY); Failed(error)) {
      if (error == WinError::AccessDenied && Unread_Mark_Is_Fresh(entry.path(), *now))
        return Holder{.unreadMark = fs::absolute(entry.path()).lexically_normal().string()};
      continue;
    }
    // Read before its lock is tried: a mark says who holds it only once its holder has locked it.
    // One that says nothing yet is only asked after: a lock taken on it now, even for a moment,
    // could be refused to its holder, whose mark would then hold none for as long as it holds the
    // file, and every program that came to the file later would be refused.
    std::string text;
    mark.ReadAt(0, 4096, text);
    const std::optional<Holder> holder = Decode(text);
    if (holder ? Lock_Is_Held(mark) : Lock_Is_Seen(mark)) {
      if (locksHold) continue;  // its holder lives, and its locks keep this program out
      if (holder) return holder;
      continue;  // being written
    }
    // Removed by its holder since it was opened, which then let its lock go.
    if (!Still_Named(mark, entry.path())) continue;
    const std::optional<std::chrono::system_clock::time_point> modified = Modified_At(mark);
    const bool fresh = modified && *now - *modified < kHolderMarkStaleAfter;
    bool lives = false;
    if (!holder) {
      if (!Is_Part_Of_Mark(text)) continue;  // not written by a holder
      lives = fresh;  // may be being written on another machine; never judged on a part
      if (lives) continue;
    } else if (Is_This_Machine(*holder)) {
      lives = Process_Lives(*holder);
    } else {
      lives = fresh;
    }
    if (lives && holder) return holder;
    if (!lives) unlink(entry.path().c_str());
  }
  return std::nullopt;
}

bool Another_Machine_Holds_In(const fs::path& folder, LockGuarding guarding) {
  const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  // Where this process has found that locks keep nobody out, a lock that it sees tells nothing.
  const bool locksHold =
      !FoldersWithoutLocks::Get().Holds(Spelled_Alike(folder / "mark").parent_path());
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const size_t infix = name.rfind(kNameInfix);
    if (infix == name.npos ||
        !Is_Mark_Name(name, std::string_view(name).substr(0, infix + kNameInfix.size()))) {
      continue;
    }
    if (Refresher::Get().Holds(entry.path())) continue;  // this process's own, never opened again
    File mark;
    if (const WinError opened = Open_Side_File(mark, entry.path(), O_RDONLY); Failed(opened)) {
      if (opened == WinError::AccessDenied && Unread_Mark_Is_Fresh(entry.path(), now)) return true;
      continue;
    }
    std::string text;
    mark.ReadAt(0, 4096, text);
    const std::optional<Holder> holder = Decode(text);
    // Of this machine, the number tells whether its process lives.
    if (holder ? Is_This_Machine(*holder) : !Is_Part_Of_Mark(text)) continue;
    // Its byte-range locks reach this machine: those on what it writes tell whether it still does.
    if (guarding == LockGuarding::ByteRange && holder && locksHold && Lock_Is_Held(mark)) continue;
    const std::optional<std::chrono::system_clock::time_point> modified = Modified_At(mark);
    if (modified && now - *modified < kHolderMarkStaleAfter) return true;
  }
  return false;
}

}  // namespace kiv

#include "qz/base/dump_names.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/file.h"
#include "qz/base/fixed_text.h"
#include "qz/base/local_time.h"

namespace kiv {
namespace {

constexpr std::string_view kPrefix = "qz.";
constexpr std::string_view kSuffix = ".dmp";
constexpr size_t kStampSize = 15;  // "20240131_093000"
constexpr size_t kStampSeparatorAt = 8;
constexpr unsigned kMostInASecond = 999;
constexpr size_t kLongestName = kPrefix.size() + kStampSize + 4 + kSuffix.size();

using DumpName = FixedText<kLongestName>;
using PathText = FixedText<PATH_MAX>;

// Newer dumps come later.
struct DumpOrder {
  uint64_t stamp = 0;  // the digits of the date and the time together
  unsigned sequence = 1;

  auto operator<=>(const DumpOrder&) const = default;
};

bool Are_Digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<DumpOrder> Order_Of(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  if (name.size() < kStampSize || name[kStampSeparatorAt] != '_') return std::nullopt;
  const std::string_view date = name.substr(0, kStampSeparatorAt);
  const std::string_view time = name.substr(kStampSeparatorAt + 1, kStampSize - date.size() - 1);
  const std::string_view rest = name.substr(kStampSize);
  if (!Are_Digits(date) || !Are_Digits(time)) return std::nullopt;

  DumpOrder order;
  for (const char c : date) order.stamp = order.stamp * 10 + static_cast<unsigned>(c - '0');
  for (const char c : time) order.stamp = order.stamp * 10 + static_cast<unsigned>(c - '0');
  if (rest.empty()) return order;
  const std::string_view sequence = rest.substr(1);
  if (rest[0] != '-' || !Are_Digits(sequence) || sequence[0] == '0') return std::nullopt;
  const auto [end, error] =
      std::from_chars(sequence.data(), sequence.data() + sequence.size(), order.sequence);
  if (error != std::errc() || order.sequence < 2 || order.sequence > kMostInASecond)
    return std::nullopt;
  return order;
}

DumpName& Name_In_Second(DumpName& name, const std::tm& second, unsigned sequence) {
  name.Clear().Append("{}{:04}{:02}{:02}_{:02}{:02}{:02}", kPrefix, second.tm_year + kTmFirstYear,
                      second.tm_mon + 1, second.tm_mday, second.tm_hour, second.tm_min,
                      second.tm_sec);
  if (sequence > 1) name.Append("-{}", sequence);
  return name.Append("{}", kSuffix);
}

// Where the file system cannot refuse in the rename itself, a link can.
bool Move_Without_Replacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// Whether the dump at `path` belongs with the dumps of `owner`.
bool Counts_With(const char* path, std::string_view owner) {
  std::array<char, PATH_MAX> named;
  const ssize_t size = lgetxattr(path, kDumpOwnerAttribute, named.data(), named.size());
  if (size < 0) return errno == ENODATA || errno == ENOTSUP;
  const std::string_view dumpOwner(named.data(), static_cast<size_t>(size));
  return dumpOwner.empty() || dumpOwner == owner;
}

// Calls `visit` with the name of every entry of the directory.
template <typename Visit>
void For_Each_Entry(int directory, Visit visit) {
  lseek(directory, 0, SEEK_SET);
  alignas(dirent64) std::array<char, 4096> entries;
  for (ssize_t size; (size = getdents64(directory, entries.data(), entries.size())) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
      at += entry->d_reclen;
      visit(entry->d_name);
    }
  }
}

// Calls `visit` with the name and the order of every dump of the default form in the directory.
template <typename Visit>
void For_Each_Dump(int directory, Visit visit) {
  For_Each_Entry(directory, [&](const char* name) {
    if (const auto order = Order_Of(name)) visit(name, *order);
  });
}

// "qz.20240131_093000.dmp.4711" is the file into which gcore writes the dump of process 4711.
std::optional<pid_t> Writer_Of(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !Order_Of(name.substr(0, dot))) return std::nullopt;
  const std::string_view digits = name.substr(dot + 1);
  pid_t process = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
  if (!Are_Digits(digits) || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return process;
}

// The newest few, newest first.
struct NewestDumps {
  static constexpr size_t kHeld = kDumpsKept - 1;  // beside the dump just written

  std::array<DumpOrder, kHeld> orders;
  size_t held = 0;
  size_t seen = 0;

  void Offer(DumpOrder order) {
    ++seen;
    size_t at = held;
    while (at > 0 && orders[at - 1] < order) --at;
    if (at == orders.size()) return;
    for (size_t moved = std::min(held, orders.size() - 1); moved > at; --moved) {
      orders[moved] = orders[moved - 1];
    }
    orders[at] = order;
    held = std::min(held + 1, orders.size());
  }
};

// The sequences of one second only go up. A name that pruning freed is not taken again, or the
// report of an earlier crash of that second would name a later crash's dump, and the next pruning
// would take the later dump for the oldest.
unsigned First_Free_Sequence(const std::tm& second) {
  DumpName name;
  const uint64_t stamp = Order_Of(Name_In_Second(name, second, 1).View())->stamp;
  const Descriptor directory(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) return 1;
  unsigned highest = 0;
  For_Each_Dump(directory.Get(), [&](const char*, DumpOrder order) {
    if (order.stamp == stamp) highest = std::max(highest, order.sequence);
  });
  return highest + 1;
}

}  // namespace

DumpNamingLock::DumpNamingLock(const char* directory)
    : directory_(open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // A crash holds it for a rename and a walk of the directory; one that hangs meanwhile must not
  // keep every other crash from its dump.
  constexpr int kTries = 200;
  constexpr timespec kPause{.tv_sec = 0, .tv_nsec = 10'000'000};
  if (directory_ < 0) return;
  for (int tried = 0; tried < kTries; ++tried) {
    if (flock(directory_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    nanosleep(&kPause, nullptr);
  }
  close(directory_);
  directory_ = -1;
}

DumpNamingLock::~DumpNamingLock() {
  if (directory_ >= 0) close(directory_);
}

std::string_view First_Dump_Name(std::time_t now) {
  static constinit DumpName name;
  return Name_In_Second(name, Local_Time_Parts(now), 1).View();
}

std::string_view Place_Dump(const char* written, std::time_t now) {
  static constinit DumpName name;
  const std::tm second = Local_Time_Parts(now);
  for (unsigned sequence = First_Free_Sequence(second); sequence <= kMostInASecond; ++sequence) {
    if (Move_Without_Replacing(written, Name_In_Second(name, second, sequence).CString()))
      return name.View();
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;  // every name of the second is taken
  return {};
}

void Remove_Older_Dumps(const char* directoryName, std::string_view owner, std::string_view fresh) {
  const Descriptor directory(open(directoryName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) return;
  if (const size_t slash = fresh.rfind('/'); slash != std::string_view::npos)
    fresh.remove_prefix(slash + 1);
  PathText path;
  const auto isOlderOwners = [&](const char* name) {
    return name != fresh &&
           Counts_With(path.Clear().Append("{}/{}", directoryName, name).CString(), owner);
  };
  // Nor does a dump that came after the fresh one in its second, whoever wrote it: the next dump of
  // that second takes the name after the last. Only dumps that bear later times, after the clock
  // was put back, can leave it out of the newest, and a crash that ends meanwhile would take its
  // name again while its own report names it.
  const std::optional<DumpOrder> freshOrder = Order_Of(fresh);
  const auto cameAfterFresh = [&](DumpOrder order) {
    return freshOrder && order.stamp == freshOrder->stamp && order.sequence > freshOrder->sequence;
  };
  NewestDumps newest;
  For_Each_Dump(directory.Get(), [&](const char* name, DumpOrder order) {
    if (isOlderOwners(name)) newest.Offer(order);
  });
  if (newest.seen <= NewestDumps::kHeld) return;
  const DumpOrder oldestKept = newest.orders.back();
  For_Each_Dump(directory.Get(), [&](const char* name, DumpOrder order) {
    if (order < oldestKept && !cameAfterFresh(order) && isOlderOwners(name))
      unlinkat(directory.Get(), name, 0);
  });
}

void Remove_Unfinished_Dumps(const char* directoryName) {
  const Descriptor directory(open(directoryName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) return;
  For_Each_Entry(directory.Get(), [&](const char* name) {
    const auto writer = Writer_Of(name);
    if (writer && kill(*writer, 0) != 0 && errno == ESRCH) unlinkat(directory.Get(), name, 0);
  });
}

}  // namespace kiv

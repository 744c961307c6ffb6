#include "db/isam/marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "db/isam/database.h"
#include "platform/win_error.h"
#include "qz/base/trace_log.h"

namespace kiv::isam {
namespace {

constexpr std::string_view kMagic = "KIV INDEX 1\n";
constexpr mode_t kCreationMode = 0666;

// Each lock covers one byte of the marker.
enum class LockedByte { Claim = 0, Line = 1, Creation = 2 };

flock Lock_Request(LockedByte byte, short type) {
  flock request{};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(byte);
  request.l_len = 1;
  return request;
}

bool Set_Lock(const Descriptor& file, LockedByte byte, short type, int command = F_OFD_SETLK) {
  flock request = Lock_Request(byte, type);
  while (fcntl(file.Get(), command, &request) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool Is_Locked_By_Another(const Descriptor& file, LockedByte byte) {
  flock request = Lock_Request(byte, F_WRLCK);
  return fcntl(file.Get(), F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
}

// A descriptor that cannot write takes only read locks, which must then be the only ones.
bool Lock_Alone(const Descriptor& file, bool writable, LockedByte byte) {
  if (writable) return Set_Lock(file, byte, F_WRLCK);
  return !Is_Locked_By_Another(file, byte) && Set_Lock(file, byte, F_RDLCK);
}

// `what` is what stands at the name.
void Refuse(const std::filesystem::path& path, std::string_view what) {
  Log_Force_Line(fmt::format("{} {} (system error {}): nothing is made or written through it, and "
                             "the keyed file beside it is neither made nor mended",
                             path.string(), what, Number_Of(WinError::CantAccessFile)),
                 "QXC");
}

constexpr std::string_view kNotAFile = "is not a file of its own (a pipe, a device or the like)";
constexpr std::string_view kNoMarker =
    "is a link, or a second name, of a file that is no marker of a keyed file";

}  // namespace

// Without waiting: a named pipe at the name, which a user who may not write it opens for reading,
// would stop the program there for good. It is no marker.
std::optional<Marker> Marker::Open(const std::filesystem::path& path) {
  for (const int access : {O_RDWR, O_RDONLY}) {
    Descriptor file(open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) continue;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      Refuse(path, kNotAFile);
      return std::nullopt;
    }
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return Marker(std::move(file), access == O_RDWR);
  }
  return std::nullopt;
}

// The marker is written by whoever makes or mends the pair, in a folder that other users may write.
// It is made only where it stands, never where a link at its name leads; a link is followed, as
// where both names of a pair are links on purpose, only to a marker that is there, so that a file
// of this user's that another user linked there is never written over.
std::optional<Marker> Marker::OpenOrCreate(const std::filesystem::path& path) {
  Descriptor file(
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kCreationMode));
  const bool linked = !file.IsOpen() && errno == ELOOP;
  if (linked) file = Descriptor(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) {
    // A link that leads nowhere is refused as a link, not taken for a marker to make.
    const bool leadsNowhere = linked && errno == ENOENT;
    Note_Failure_Reason(leadsNowhere ? ELOOP : errno);
    if (leadsNowhere) Refuse(path, kNoMarker);
    return std::nullopt;
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    Note_Failure_Reason(ELOOP);
    Refuse(path, kNotAFile);
    return std::nullopt;
  }
  fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  Marker marker(std::move(file), true);
  // A second name of another file, which a user of the folder may make as well as a link, is taken
  // as the link is.
  if ((linked || status.st_nlink > 1) && !marker.HasMagic()) {
    Note_Failure_Reason(ELOOP);
    Refuse(path, kNoMarker);
    return std::nullopt;
  }
  return marker;
}

bool Marker::HasMagic() const {
  std::array<char, kMagic.size() + 1> content{};
  const ssize_t length = pread(file_.Get(), content.data(), content.size(), 0);
  return length > 0 && std::string_view(content.data(), length) == kMagic;
}

bool Marker::WriteMagic() {
  if (HasMagic()) return true;
  if (pwrite(file_.Get(), kMagic.data(), kMagic.size(), 0) == std::ssize(kMagic) &&
      ftruncate(file_.Get(), kMagic.size()) == 0 && fdatasync(file_.Get()) == 0)
    return true;
  // A short write on a full disk says nothing of why.
  Note_Failure_Reason(errno != 0 ? errno : ENOSPC);
  return false;
}

bool Marker::WasDeleted() const {
  struct stat status {};
  return fstat(file_.Get(), &status) == 0 && status.st_nlink == 0;
}

bool Marker::ClaimShared() { return Set_Lock(file_, LockedByte::Claim, F_RDLCK); }

bool Marker::ClaimAlone() { return Lock_Alone(file_, writable_, LockedByte::Claim); }

bool Marker::StandInLine() { return Lock_Alone(file_, writable_, LockedByte::Line); }

void Marker::LeaveLine() { Set_Lock(file_, LockedByte::Line, F_UNLCK); }

bool Marker::SomebodyIsWaiting() const { return Is_Locked_By_Another(file_, LockedByte::Line); }

bool Marker::ClaimCreation() {
  return Set_Lock(file_, LockedByte::Creation, F_WRLCK, F_OFD_SETLKW);
}

}  // namespace kiv::isam

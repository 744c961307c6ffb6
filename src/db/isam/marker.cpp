#include "db/isam/marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "db/isam/database.h"
#include "platform/disk.h"
#include "platform/file.h"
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

void Refuse(const DiskRefusal& refusal) {
  Log_Force_Line(fmt::format("{} (system error {}): nothing is made or written through it, and the "
                             "keyed file beside it is neither made nor mended",
                             refusal.Line(), Number_Of(WinError::CantAccessFile)),
                 "QXC");
}

// Whether what stands at the name is a link, or a second name, of a file that may be a marker.
bool Is_Other_Name(const std::filesystem::path& path) {
  struct stat entry {};
  return lstat(path.c_str(), &entry) == 0 &&
         (S_ISLNK(entry.st_mode) || (S_ISREG(entry.st_mode) && entry.st_nlink > 1));
}

}  // namespace

// Without waiting: a named pipe at the name, which a user who may not write it opens for reading,
// would stop the program there for good. It is no marker, nor is a socket or a device; a link
// that leads nowhere is no missing marker either.
std::optional<Marker> Marker::Open(const std::filesystem::path& path) {
  for (const int access : {O_RDWR, O_RDONLY}) {
    File file;
    DiskRefusal refusal;
    const WinError error = Open_Data_File(file, path, access, false, &refusal);
    if (error == WinError::CantAccessFile) {
      Refuse(refusal);
      return std::nullopt;
    }
    if (error == WinError::FileNotFound && Is_Other_Name(path)) {
      Describe_Standing(path, refusal);
      Refuse(refusal);
      return std::nullopt;
    }
    if (!Failed(error)) return Marker(std::move(file), access == O_RDWR);
  }
  return std::nullopt;
}

// The marker is written by whoever makes or mends the pair, in a folder that other users may write.
// It is made only where it stands, never where a link at its name leads; a link is followed, as
// where both names of a pair are links on purpose, only to a marker that is there, so that a file
// of this user's that another user linked there is never written over.
std::optional<Marker> Marker::OpenOrCreate(const std::filesystem::path& path) {
  File file;
  DiskRefusal refusal;
  WinError error = Open_Side_File(file, path, O_RDWR | O_CREAT, kCreationMode, &refusal);
  // A second name of another file, which a user of the folder may make as well as a link, is taken
  // as the link is.
  if (error == WinError::CantAccessFile && Is_Other_Name(path)) {
    DiskRefusal followed;
    if (!Failed(Open_Data_File(file, path, O_RDWR, false, &followed))) {
      Marker marker(std::move(file), true);
      if (marker.HasMagic()) return marker;
    }
  }
  if (error == WinError::CantAccessFile) {
    Note_Failure_Reason(ELOOP);
    Refuse(refusal);
    return std::nullopt;
  }
  if (Failed(error)) {
    Note_Failure_Reason(errno);
    return std::nullopt;
  }
  return Marker(std::move(file), true);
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

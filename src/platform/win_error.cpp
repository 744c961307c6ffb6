/*
 * Maps errno values to the Windows numbers that programs test, and back to English text. The
 * mapping loses detail, as several errno values share one result, so Win_Error_Text finds its
 * description by running Win_Error over the system numbers until one matches.
 */
#include "platform/win_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kiv {

WinError Win_Error(int errorNumber) {
  switch (errorNumber) {
    case 0: return WinError::None;
    case ENOENT: return WinError::FileNotFound;
    case ENOTDIR:
    case ELOOP: return WinError::PathNotFound;
    case EMFILE:
    case ENFILE: return WinError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return WinError::AccessDenied;
    case EBADF: return WinError::InvalidHandle;
    case ENOMEM: return WinError::NotEnoughMemory;
    case EXDEV: return WinError::NotSameDevice;
    case EROFS: return WinError::WriteProtect;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return WinError::SharingViolation;
    case ENOSYS:
    case ENOTSUP: return WinError::NotSupported;
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH: return WinError::BadNetPath;
    case ENODEV: return WinError::DeviceGone;
    case EINVAL: return WinError::InvalidParameter;
    case EPIPE: return WinError::BrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WinError::DiskFull;
    case ENOTEMPTY: return WinError::DirectoryNotEmpty;
    case EEXIST: return WinError::AlreadyExists;
    case ENOEXEC: return WinError::BadExecutable;
    case ENAMETOOLONG: return WinError::NameTooLong;
    case EIO: return WinError::IoDevice;
    case ETIMEDOUT: return WinError::Timeout;
    default: return WinError::GeneralFailure;
  }
}

WinError Win_Error(int errorNumber, const std::filesystem::path& path) {
  std::error_code ignored;
  // For "/a/b.txt" the answer is PathNotFound when "/a" is no folder. A bare file name has no
  // parent to check and stays FileNotFound.
  if (errorNumber == ENOENT && path.has_parent_path() &&
      !std::filesystem::is_directory(path.parent_path(), ignored)) {
    return WinError::PathNotFound;
  }
  return Win_Error(errorNumber);
}

std::string Win_Error_Text(WinError error) {
  // The first system number that maps to it; the C library's text does not follow the locale.
  const char* description = nullptr;
  // These two are set beforehand because the search would stop at a lower number with a misleading
  // text: EFBIG comes before ENOSPC, and ENOTDIR is the first to give PathNotFound.
  if (error == WinError::DiskFull) description = strerrordesc_np(ENOSPC);
  if (error == WinError::PathNotFound) description = strerrordesc_np(ENOENT);
  // GeneralFailure is where unlisted numbers end up, so the first match would describe an
  // unrelated error.
  if (error != WinError::GeneralFailure) {
    for (int number = 1; number <= EHWPOISON && description == nullptr; ++number) {
      if (Win_Error(number) == error) description = strerrordesc_np(number);
    }
  }
  const std::string code = "error " + std::to_string(Number_Of(error));
  // AccessDenied gives "Operation not permitted (error 5)", as EPERM is 1. A code that no system
  // number maps to, such as EndOfFile, gives just "error 38".
  return description != nullptr ? std::string(description) + " (" + code + ")" : code;
}

}  // namespace kiv

// Opening a log for appending where other users may write its folder, as an installation's or a
// shared data folder.
#pragma once

#include <sys/types.h>

#include "platform/win_error.h"

namespace kiv {

// What stood at a log's name and was not used.
enum class LogRefusal {
  None,
  // A link that somebody other than this user, or the folder's owner, may have put there.
  Link,
  // Likewise a named pipe, a device or a socket, which is no file of a log.
  NotAFile,
};

struct LogOpening {
  // Open for appending, without blocking cleared, not inherited by started programs; -1 when not.
  int descriptor = -1;
  // What the system said, where it opened nothing.
  int systemError = 0;
  LogRefusal refusal = LogRefusal::None;

  bool IsOpen() const { return descriptor >= 0; }
};

// Opens the log at `path` for appending (O_WRONLY | O_APPEND, with `flags` added, such as O_DSYNC),
// where it stands and without waiting; one that is missing is made new (O_CREAT | O_EXCL) with
// `mode` under the umask. A link at the name is followed, and what is not a regular file used,
// only where nobody but this user or the folder's owner can have put it there: in a folder that
// no group and no other user may write, or in one with the sticky bit where it belongs to this
// user or to the folder's owner. Anywhere else, as in a folder that a group may write, it is
// refused, so that nobody can have this user's lines appended to a file of this user's, or a file
// made where a dangling link leads. A link that leads to another link is taken by the same rule in
// the folder where that one lies; the system's own links under /proc, such as the one that
// /dev/stderr leads to, are left to the system to follow. A log that an operator links on purpose,
// in a folder of their own or as the owner of a folder with the sticky bit, keeps working, and so
// do /dev/null and /dev/stderr.
//
// Allocates nothing and takes no lock, so that a crash report may use it. The caller owns the
// descriptor.
LogOpening Open_Log(const char* path, int flags, mode_t mode) noexcept;

// What Open_To_Append does with a name where nothing stands, and with what is no regular file.
struct AppendingRules {
  // Makes a missing file new; otherwise the open fails with ENOENT.
  bool makesMissing = true;
  // Uses a pipe, a device or a socket where a link there would be followed; otherwise refuses it.
  bool takesNonFiles = true;
};

// Open_Log by these rules, for a file that other users' programs append to as well or resume, as
// a download that goes on where an earlier one stopped.
LogOpening Open_To_Append(const char* path, int flags, mode_t mode, AppendingRules rules) noexcept;

// Why the log was not opened, in English, for a line on standard error: the system's text, or what
// was refused.
const char* Why_Not_Opened(const LogOpening& opening) noexcept;

// CantAccessFile for what was refused, or the system's error as a number of ours. Inline, as the
// first stage of a loaded program opens its log with nothing but the C library.
inline WinError Error_Of(const LogOpening& opening) {
  if (opening.refusal != LogRefusal::None) return WinError::CantAccessFile;
  return opening.IsOpen() ? WinError::None : Win_Error(opening.systemError);
}

}  // namespace kiv

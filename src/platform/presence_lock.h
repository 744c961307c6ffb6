// Locks that say "I am using this file". They belong to the open file rather than to the process,
// so two users in one process see each other, and they end when it is closed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace kiv::presence {

// Succeeds only for the sole user. Follow it with Join() to let others in.
inline bool Claim(const File& file) {
  struct flock lock {
    .l_type = F_WRLCK
  };
  return fcntl(file.Get(), F_OFD_SETLK, &lock) == 0;
}

// Waits for another user's claim to end.
inline bool Join(const File& file) {
  struct flock lock {
    .l_type = F_RDLCK
  };
  return TEMP_FAILURE_RETRY(fcntl(file.Get(), F_OFD_SETLKW, &lock)) == 0;
}

inline bool Has_Other_Users(const File& file) {
  struct flock lock {
    .l_type = F_WRLCK
  };
  return fcntl(file.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace kiv::presence

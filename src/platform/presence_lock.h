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

// F_UNLCK when nobody else has a lock, F_RDLCK when others have joined, F_WRLCK while another
// holds a claim. It also gives F_WRLCK when it cannot tell.
inline short Others_Lock(const File& file) {
  struct flock lock {
    .l_type = F_WRLCK
  };
  return fcntl(file.Get(), F_OFD_GETLK, &lock) == 0 ? lock.l_type : short{F_WRLCK};
}

inline bool Has_Other_Users(const File& file) { return Others_Lock(file) != F_UNLCK; }

}  // namespace kiv::presence

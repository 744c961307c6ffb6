// One transfer on a non-blocking socket. No signal is raised for a peer that has gone.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kiv {

struct IoResult {
  enum class Status { Done, WouldBlock, Ended, Failed };

  Status status = Status::Done;
  size_t count = 0;  // above 0 when Done
  int error = 0;     // the errno value when Failed
};

// `flags` are those of recv(2).
IoResult Socket_Receive(int socket, std::span<char> buffer, int flags = 0);
IoResult Socket_Send_Bytes(int socket, std::string_view bytes);

}  // namespace kiv

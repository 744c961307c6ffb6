#include "net/security/socket_io.h"

#include <sys/socket.h>

#include <cerrno>

namespace kiv {
namespace {

IoResult Result_Of(ssize_t count) {
  if (count > 0) return {IoResult::Status::Done, static_cast<size_t>(count)};
  if (count == 0) return {IoResult::Status::Ended};
  if (errno == EAGAIN || errno == EINTR) return {IoResult::Status::WouldBlock};
  return {IoResult::Status::Failed, 0, errno};
}

}  // namespace

IoResult Socket_Receive(int socket, std::span<char> buffer, int flags) {
  return Result_Of(recv(socket, buffer.data(), buffer.size(), flags));
}

IoResult Socket_Send_Bytes(int socket, std::string_view bytes) {
  return Result_Of(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

}  // namespace kiv

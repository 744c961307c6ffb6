#include "platform/window_channel.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "platform/bytes.h"
#include "platform/file.h"

namespace kiv {
namespace {

constexpr size_t kRequestSize = 2 * sizeof(uint32_t);
constexpr int kBacklog = 16;

// A sender writes as soon as it connects; one that does not must not freeze the windows.
constexpr std::chrono::milliseconds kRequestLimit{1000};

std::string Socket_Name(uint32_t process) { return fmt::format("{}.socket", process); }

// Goes through a descriptor of the folder, because a socket's path has room for 107 characters.
template <typename Call>
bool At_Socket_Of(uint32_t process, const Descriptor& socket, Call bindOrConnect) {
  const Descriptor folder = Open_Folder(Runtime_Directory(), O_PATH);
  sockaddr_un address{.sun_family = AF_UNIX};
  fmt::format_to(address.sun_path, "/proc/self/fd/{}/{}", folder.Get(), Socket_Name(process));
  return bindOrConnect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

Descriptor New_Socket() {
  return Descriptor(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

bool Is_Same_User(const Descriptor& connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == geteuid();
}

void Send(const Descriptor& connection, std::string_view bytes) {
  send(connection.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Empty unless a packet of exactly that size comes in time.
std::string Receive(const Descriptor& connection, size_t size, std::chrono::milliseconds limit) {
  pollfd readable{.fd = connection.Get(), .events = POLLIN};
  if (TEMP_FAILURE_RETRY(poll(&readable, 1, static_cast<int>(limit.count()))) <= 0) return {};
  std::string bytes(size, '\0');
  const ssize_t length = recv(connection.Get(), bytes.data(), size, MSG_TRUNC);
  return length == static_cast<ssize_t>(size) ? bytes : std::string();
}

void Remove_Own_Socket() { unlink((Runtime_Directory() / Socket_Name(getpid())).c_str()); }

bool Nobody_Listens(uint32_t process) {
  int error = 0;
  const auto connectNoting = [&error](int socket, const sockaddr* address, socklen_t size) {
    const int result = connect(socket, address, size);
    error = errno;
    return result;
  };
  return !At_Socket_Of(process, New_Socket(), connectNoting) && error == ECONNREFUSED;
}

// Those of processes that were killed, or crashed, before they could remove their own. A number
// may stand for a process that another process namespace sees, which still listens.
void Sweep_Abandoned_Sockets() {
  static const std::regex kName(R"(([0-9]{1,9})\.socket)");
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Runtime_Directory(), error)) {
    const std::string name = entry.path().filename();
    std::smatch parts;
    if (!std::regex_match(name, parts, kName)) continue;
    const auto owner = static_cast<uint32_t>(std::stoul(parts[1]));
    if (!Left_By_Ended_Process(entry.path(), static_cast<pid_t>(owner), S_IFSOCK)) continue;
    if (Nobody_Listens(owner)) unlink(entry.path().c_str());
  }
}

}  // namespace

int32_t Send_To_Window(WindowAddress address, uint32_t message, std::chrono::milliseconds limit) {
  const Descriptor connection = New_Socket();
  if (!At_Socket_Of(address.process, connection, connect) || !Is_Same_User(connection)) return 0;
  Send(connection, ByteWriter().U32(address.window).U32(message).View());
  return ByteReader(Receive(connection, sizeof(int32_t), limit)).I32();
}

void WindowRequest::Answer(int32_t result) {
  Send(connection, ByteWriter().I32(result).View());
  connection.Close();
}

WindowChannel::~WindowChannel() {
  if (socket_.IsOpen()) Remove_Own_Socket();
}

bool WindowChannel::Listen() {
  Remove_Own_Socket();  // left by a dead process that had this id
  Sweep_Abandoned_Sockets();
  socket_ = New_Socket();
  if (!At_Socket_Of(getpid(), socket_, bind) || listen(socket_.Get(), kBacklog) != 0)
    socket_.Close();
  return socket_.IsOpen();
}

std::optional<WindowRequest> WindowChannel::Accept() {
  Descriptor connection(accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection.IsOpen() || !Is_Same_User(connection)) return std::nullopt;
  const std::string bytes = Receive(connection, kRequestSize, kRequestLimit);
  if (bytes.empty()) return std::nullopt;
  ByteReader reader(bytes);
  return WindowRequest{reader.U32(), reader.U32(), std::move(connection)};
}

}  // namespace kiv

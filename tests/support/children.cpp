#include "support/children.h"

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <random>
#include <stdexcept>
#include <thread>

namespace kiv::test {
namespace {

// Below the range that the system hands out for outgoing connections.
constexpr uint16_t kLowestTestPort = 12'000;
constexpr uint16_t kHighestTestPort = 32'000;
constexpr int kPortAttempts = 1000;

template <typename Call>
bool Try_Port(uint16_t port, in_addr_t host, Call bindOrConnect) {
  const Descriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(host)}};
  return bindOrConnect(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// An abstract socket name is unique on the machine and goes away with its process.
bool Reserve_Port(uint16_t port) {
  static std::vector<Descriptor> reservations;
  Descriptor token(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{.sun_family = AF_UNIX};
  fmt::format_to(address.sun_path + 1, "kiv-test-port-{}", port);
  if (bind(token.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  reservations.push_back(std::move(token));
  return true;
}

}  // namespace

bool Wait_Until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

Child::Child(Command command) {
  File output;
  File errors;
  output.Open(streams_ / "output", O_WRONLY | O_CREAT | O_APPEND);
  errors.Open(streams_ / "errors", O_WRONLY | O_CREAT | O_APPEND);
  if (command.output < 0) command.output = output.Get();
  if (command.errors < 0) command.errors = errors.Get();
  command.detached = true;
  if (const WinError error = process_.Start(command); Failed(error)) {
    throw std::runtime_error(
        fmt::format("cannot start {}: error {}", command.program.native(), Number_Of(error)));
  }
}

Child::~Child() {
  if (process_.Id() == 0) return;
  kill(-process_.Id(), SIGKILL);
  process_.Wait();
}

Outcome Child::Finish(std::chrono::milliseconds limit) {
  if (!process_.WaitFor(limit)) process_.Signal(SIGKILL);
  return {process_.Wait(), Output(), Errors()};
}

void Child::End(std::chrono::milliseconds limit) {
  process_.Signal(SIGTERM);
  if (!process_.WaitFor(limit)) process_.Signal(SIGKILL);
  process_.Wait();
}

Outcome Run_Command(Command command, std::chrono::milliseconds limit) {
  return Child(std::move(command)).Finish(limit);
}

uint16_t Free_Port() {
  std::random_device random;
  std::uniform_int_distribution<uint16_t> candidates(kLowestTestPort, kHighestTestPort);
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const uint16_t port = candidates(random);
    if (Reserve_Port(port) && Try_Port(port, INADDR_ANY, bind)) return port;
  }
  throw std::runtime_error("no free port");
}

bool Is_Listening(uint16_t port) { return Try_Port(port, INADDR_LOOPBACK, connect); }

}  // namespace kiv::test

// A request and its answer between two programs, against a round trip over a bare socket.
#include <sys/socket.h>

#include <array>

#include "support/figure.h"
#include "support/messages/message_pair.h"

namespace {

using namespace kiv;
using namespace kiv::bench;

constexpr int kRoundTrips = 10'000;
constexpr double kLimit = 10;

void Write_One(int socket) {
  const std::array<char, kMessageSize> message{};
  Require(send(socket, message.data(), message.size(), 0) == kMessageSize, "a whole write");
}

void Read_One(int socket) {
  std::array<char, kMessageSize> message;
  Require(recv(socket, message.data(), message.size(), MSG_WAITALL) == kMessageSize,
          "a whole read");
}

void Ask(int socket) {
  for (int i = 0; i < kRoundTrips; ++i) {
    Write_One(socket);
    Read_One(socket);
  }
}

void Answer(int socket) {
  for (int i = 0; i < kRoundTrips; ++i) {
    Read_One(socket);
    Write_One(socket);
  }
}

}  // namespace

int main() {
  MessageRole asker("cliente");
  const auto ask = [&](builder::Code& code) { Send(code, asker.data, "$"); };
  On_Arrival(asker.program, asker.signal, ask);
  On_Arrival(asker.program, asker.data, ask);

  MessageRole answerer("servidor");
  On_Arrival(answerer.program, answerer.data, [&](builder::Code& code) {
    code.Increment(answerer.count);
    code.If(
        answerer.count <= kRoundTrips, [&] { Send(code, answerer.data, MessagePair::kClient); },
        [&] { MessagePair::EndRound(code, answerer); });
  });

  const MessagePair programs(asker, answerer);
  return Report("message-latency",
                Ratio([&] { programs.RunRound(); }, [] { Over_Bare_Socket(Ask, Answer); }), kLimit);
}

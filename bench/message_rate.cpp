// 100,000 messages from one program to another, against the same bytes written to a bare socket.
#include <sys/socket.h>

#include <array>

#include "support/figure.h"
#include "support/messages/message_pair.h"

namespace {

using namespace kiv;
using namespace kiv::bench;

constexpr int kMessages = 100'000;
constexpr double kLimit = 4;

void Write_Each(int socket) {
  const std::array<char, kMessageSize> message{};
  for (int i = 0; i < kMessages; ++i) {
    Require(send(socket, message.data(), message.size(), 0) == kMessageSize, "a whole write");
  }
}

void Read_All(int socket) {
  std::array<char, 65536> buffer;
  for (ssize_t left = ssize_t{kMessages} * kMessageSize; left > 0;) {
    const ssize_t count = recv(socket, buffer.data(), buffer.size(), 0);
    Require(count > 0, "a read");
    left -= count;
  }
}

}  // namespace

int main() {
  MessageRole sender("emisor");
  On_Arrival(sender.program, sender.signal, [&](builder::Code& code) {
    code.For(sender.count, 1, kMessages, [&] { Send(code, sender.data, "$"); });
  });
  MessageRole receiver("receptor");
  On_Arrival(receiver.program, receiver.data, [&](builder::Code& code) {
    code.Increment(receiver.count);
    code.If(receiver.count == kMessages, [&] { MessagePair::EndRound(code, receiver); });
  });

  const MessagePair programs(sender, receiver);
  return Report("message-rate",
                Ratio([&] { programs.RunRound(); }, [] { Over_Bare_Socket(Write_Each, Read_All); }),
                kLimit);
}

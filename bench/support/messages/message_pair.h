// Two running programs joined by a plain link, and a bare loopback connection to compare them with.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "builder/network.h"
#include "support/programs/run.h"
#include "support/servers/node_peer.h"

namespace kiv::bench {

inline constexpr int kMessageSize = 100;

// What each of the two programs is written with.
struct MessageRole {
  explicit MessageRole(const std::string& name);

  builder::ProgramBuilder program;
  builder::MessageHandle data;    // of kMessageSize bytes
  builder::MessageHandle signal;  // starts a round at the client, and ends it at the server
  builder::Expr count;
};

// The client sends to "$" and the server to kClient. The server ends a round with EndRound.
class MessagePair {
 public:
  static constexpr const char* kClient = "0001";

  // Adds the start procedures and runs both. The client's arrival procedure of `signal` begins a
  // round.
  MessagePair(MessageRole& client, MessageRole& server);

  static void EndRound(builder::Code& code, const MessageRole& server);
  void RunRound() const;

 private:
  test::Installation installation_;
  std::unique_ptr<test::RunningProgram> server_;
  std::unique_ptr<test::RunningProgram> client_;
  std::optional<test::NodePeer> conductor_;
};

// Runs the two ends of a new connection, each on a thread of its own.
using SocketEnd = std::function<void(int socket)>;
void Over_Bare_Socket(const SocketEnd& client, const SocketEnd& server);

}  // namespace kiv::bench

// The thread that drives every link and the listener. What they receive, and what happens to them,
// goes to the PacketQueue, which must be initialised first.
//
// Start and stop on one thread; any thread may call the rest, which does nothing while stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "net/transport/net_connection.h"
#include "net/transport/wsocket.h"

namespace kiv {

struct SocketManagerOptions {
  LinkSettings links;
  // The first connect also opens the port in QZLPORT. Accepted links get its security and
  // compression.
  bool listens = false;
  // A link that refused a packet may be tried again. Called on the manager's thread.
  std::function<void()> onRoomToSend;
  // Whether the program may take in more from the links that it holds back, by the bursts that keep
  // their peers' output moving (see WSocket::GrantBurst). Called on the manager's thread.
  std::function<bool()> mayReadHeldLinks = [] { return true; };
};

bool Socket_Manager_Start(SocketManagerOptions options);
// Closes every link and waits up to ten seconds for the peers to do the same.
void Socket_Manager_Stop();
void Socket_Manager_Wake();

enum class ConnectResult {
  Started = 0,
  Failed = 7,
  AlreadyConnected = 10,
  NoAddress = 12,  // none, or the address and port that the program itself listens on
  TlsUnavailable = 33,
  BadCertificates = 34,
};

// After Started, a Connected entry or a ConnectFailed event follows. Failed and the two TLS results
// post that event too.
ConnectResult Socket_Connect_Node(const NetConnection& connection);

SendResult Socket_Send(ConnectionId id, std::string_view packet);

// Both are false when there is no such link.
bool Socket_Close_Node(ConnectionId id);
bool Socket_Set_Timeouts(ConnectionId id, int seconds);

// While held, the link reads its peer only a little at a time (see WSocket::HoldInput).
void Socket_Hold_Input(ConnectionId id, bool held);
// The link's peer has said who it is (see WSocket::kTimeToName).
void Socket_Mark_Named(ConnectionId id);
// While paused, the link reads nothing of its peer but a burst now and then, granted to the paused
// links in turn, and its peer's silence does not count.
void Socket_Pause_Input(ConnectionId id, bool paused);
// Ends the link as one whose peer has not taken its output in time.
void Socket_End_Stuck(ConnectionId id);

// Output is waiting for the peer to read.
bool Socket_Is_Blocked(ConnectionId id);
bool Socket_Exists(ConnectionId id);
uint32_t Socket_Peer_Address(ConnectionId id);
// The frames that went each way over the link since it began.
std::optional<FrameCounts> Socket_Frame_Counts(ConnectionId id);
// This machine's address on the link that was established last; 0 before the first.
uint32_t Socket_Local_Address();
void Socket_Restart_All_Timers();

}  // namespace kiv

// The two messages that belong to the socket layer: 099 collects the addresses and times along its
// way, and 869 sets the clock of the side that connected. See docs/protocol.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/transport/node_code.h"

namespace kiv {

struct StampContext {
  uint32_t peerAddress = 0;
  bool receivedOnAcceptedLink = false;  // such a peer may ask the time but not tell it
  bool queueIsBusy = false;
};

struct StampResult {
  enum class Action {
    PassOn,    // an ordinary packet from here on
    SendOver,  // it goes to the peer and nowhere else
    Drop,
  };

  Action action = Action::PassOn;
  std::string alert;  // for the error log
};

// Whether Time_Stamp_Packet would do anything.
bool Is_Clock_Packet(std::string_view packet);

// Writes this program's stamps into a packet that is being sent or received. The last stamp of an
// exchange moves the program clock.
StampResult Time_Stamp_Packet(std::string& packet, const StampContext& context);

// The packet that opens an exchange, not yet stamped.
std::string Time_Sync_Request(NodeCode ownCode);

}  // namespace kiv

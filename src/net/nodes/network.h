// The network as the rest of the run-time sees it: starting, pumping, sending and posting.
//
// Starting, stopping and pumping belong to the program's thread. Any thread may call the rest,
// which does nothing while the network is stopped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/nodes/net_result.h"
#include "net/nodes/node_queue.h"
#include "net/transport/link_clocks.h"
#include "net/transport/net_message_numbers.h"

namespace kiv {

struct ReceivedMessage {
  std::string body;
  NodeCode sender = 0;  // of the link that it came over
  NodeCode source = 0;  // as the packet states it
  bool isOwnPost = false;
  bool isRawData = false;  // from a link without frames
};

// Outside modules may report other numbers too.
enum class NetEventKind : int {
  Connected = 1,
  Lost = 2,
  Disconnected = 3,
  ConnectFailed = 5,
  Progress = 6,
  DialUpFailed = 7,
  AgentConnected = 8,
  AgentConnectFailed = 9,
  CloseRequest = 10,
  AgentDisconnected = 11,
  FirstTagged = 12,
  Module = 13,
  TraceText = 15,
  ErrorText = 16,
  Text = 23,
  ChildEnded = 24,
};

struct NetEvent {
  NodeCode code = 0;
  NetEventKind kind{};
  uint16_t port = 0;
  std::string_view text;
  int32_t value = 0;
  std::string_view origin;  // "FIX" or "DLL"; empty for the network's own
};

struct NetworkOptions {
  uint16_t flags = 0;
  size_t rawRecordLength = kDefaultRawRecordLength;
  int groupingLimit = 0;
  LinkTimeouts timeouts;

  // Called from NET_Pump.
  std::function<void(ReceivedMessage)> onMessage;
  // Called on any thread; they may do no more than post.
  std::function<void(const NetEvent&)> onEvent;
  std::function<void(NodeCode, uint16_t kind, std::string_view text)> onErrorText;
  // NET_Pump has something to do. Called on any thread; it may only wake another.
  std::function<void()> onPumpWanted;
};

// While it runs, a further call only adds its flags.
NetResult NET_Init(NetworkOptions options);
// Sends what waits, closes every link and forgets all connections and keys.
void NET_Shutdown();
bool NET_Is_Running();

// For a program without a network: opens only the queue, so that what it posts to itself arrives.
void NET_Serve_Own_Posts(NetworkOptions options);
bool NET_Queue_Is_Served();

// Handles one received packet or event, unless it is suspended or inside such a call already.
void NET_Pump();
void NET_Set_Suspended(bool suspended);
bool NET_Wait_Queue(std::chrono::milliseconds limit);
bool NET_Has_Pending();
void NET_Flush_Sockets();
std::string NET_Status_Line();
// The status line of the node's own link: empty when the node has none.
std::string Node_Connection_Data(NodeCode code);

// To the program itself: ahead of ordinary messages, or in line with them.
void NET_Post_Local(std::string body);
void NET_Post_Local_Alt(std::string body);

void NET_Send_Message(const OutgoingMessage& message);
// To every local node.
void NET_Broadcast(std::string_view body, Priority priority);
// Whether a broadcast of that class is worth building.
bool NET_Has_Subscribers(PacketClass packetClass);

// To the browser gateway, in "890" pieces, for the client with that address and port.
void NET_Send_Error_Data(NodeCode client, uint16_t port, std::string_view data, char letter);

void NET_Notify_Event(const NetEvent& event);
void NET_Report_Error(NetEventKind kind, int16_t value);
// False when the program cannot be told.
bool NET_Close_Request(std::string_view text);

// Makes the node's link and tells the program.
void NET_Add_Node(NodeCode code, Medium medium);
NetResult NET_Set_Timeouts(NodeCode code, int seconds);

// Two marks, the first in the low byte. Kinds 0 and 2 read the second.
void NET_Set_Op_Marks(uint16_t marks);
char NET_Op_Mark(int kind);

}  // namespace kiv

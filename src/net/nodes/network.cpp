/*
 * Joins the socket layer, the packet queue and the node queue to the program's callbacks. For
 * input, entries gather in PacketQueue, onPumpWanted asks for a pump, and NET_Pump takes one
 * entry, which Dispatch turns into a message, an event or an error text. Output skips that queue:
 * NET_Send_Message and NET_Broadcast go to NodeQueue on the caller's own thread. Both sides share
 * one Network object. NET_Init sets its running flag last and NET_Shutdown clears it before taking
 * anything down, so sends and events outside that span do nothing.
 */
#include "net/nodes/network.h"

#include <atomic>

#include "net/nodes/net_error_text.h"
#include "net/nodes/node_hooks.h"
#include "net/nodes/peer_registry.h"
#include "net/security/key_file_store.h"
#include "net/transport/ip_registry.h"
#include "net/transport/net_message_numbers.h"
#include "net/transport/socket_manager.h"
#include "platform/bytes.h"
#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr NodeCode kBrowserGateway = Node_Code_From_Text("9009");
constexpr Priority kBrowserDataPriority = 20;
constexpr size_t kBrowserChunkSize = 1400;
constexpr size_t kClientDataSize = 30;
constexpr uint16_t kAlertKind = 7;

// These link events go to the program as events, and the others as texts.
constexpr uint16_t kFirstNotifiedEvent = 40;
constexpr uint16_t kLastNotifiedEvent = 49;

// The flags are atomic because other threads test them while the program's thread changes them.
// The options have no lock, so they must be complete before running or servesOwnPosts is set.
struct Network {
  NetworkOptions options;  // written only while stopped
  std::atomic<bool> running = false;
  std::atomic<bool> servesOwnPosts = false;
  std::atomic<bool> suspended = false;
  std::atomic<bool> pumping = false;
  std::atomic<uint16_t> opMarks = 0;
} network;

void Trace_Node(std::string_view text, NodeCode code) {
  if (!Log_Wants(LogDetailFlags::Messages)) return;
  Log_Begin_Line(From_Utf8(text));
  Log_Append({LogItem::Raw(Node_Code_Shown(code))});
}

// Unlike NET_Notify_Event, this does not test running: the text goes to onErrorText in either
// case.
void Report_Link_Error(NodeCode code, LinkEvent event, std::string_view text = {}) {
  network.options.onErrorText(code, static_cast<uint16_t>(event),
                              NET_Error_Text(code, event, text));
}

void Qxcp_On_Open(ConnectionId id) {
  const NodeLookup node = IPR_Lookup_Id(id);
  Trace(LogDetailFlags::Messages, "_pqxcp_f_open_con Host_required : {}",
        static_cast<int>(node.state));
  // Only a routing program accepts a connection that it cannot name yet. No node is added for it
  // here; Identify does that once a packet has given a code. Any other connection already has its
  // code, so its node is added at once.
  if (node.state == NodeLookup::State::Unknown && NodeQueue::Get().IsRouting()) {
    IPR_set_ip(0, id);  // its first packet will name it
  } else {
    NET_Add_Node(node.code, node.medium);
  }
}

void Qxcp_On_Close(ConnectionId id) {
  // The code is looked up first because each later step needs it. The node leaves the queue before
  // the program hears of it, so by then nothing more can be queued for the closed link.
  const NodeCode code = IPR_Lookup_Id(id).code;
  Trace(LogDetailFlags::Messages, "_pqxcp_f_close_con");
  NodeQueue::Get().Remove(code);
  Trace_Node("Retira nodo de QUEUE ", code);
  NET_Notify_Event({code, NetEventKind::Disconnected});
  if (!Node_Code_Text(code).starts_with("9A")) Peer_Link_Forget(code);
  if (const auto& onLinkClosed = Node_Hooks().onLinkClosed) onLinkClosed(code);
}

void Qxcp_On_Error(const QueueEntry& entry) {
  const NodeCode code = IPR_Lookup_Id(entry.source).code;
  const auto number = static_cast<uint16_t>(entry.event);
  // Tested before the range below, so that a failed connection always arrives as its own event
  // kind, with a text even when the entry brought none. The event only views that text, so onEvent
  // must copy what it wants to keep.
  if (entry.event == LinkEvent::ConnectFailed) {
    NET_Notify_Event(
        {.code = code,
         .kind = NetEventKind::ConnectFailed,
         .text = entry.data.empty() ? NET_Error_Text(code, LinkEvent::CannotConnect) : entry.data});
  } else if (number >= kFirstNotifiedEvent && number <= kLastNotifiedEvent) {
    // The number passes through unchanged: link event 43 becomes event kind 43, although
    // NetEventKind has no name for it.
    NET_Notify_Event({code, NetEventKind{number}});
  } else if (entry.data.empty()) {
    Report_Link_Error(code, entry.event);
  } else {
    network.options.onErrorText(code, number, entry.data);
  }
}

void NET_Deliver(ReceivedMessage message) {
  if (Log_Wants(LogDetailFlags::Messages)) {
    const bool isAlert = message.body.starts_with(Message_Tag<message_numbers::kLogText>());
    Log_Begin_Line(isAlert ? "Recibe alerta" : "Recibe mensaje");
    Log_Append({LogItem::Raw(Node_Code_Shown(message.sender)), LogItem::Outside(message.body)});
  }
  // The message is moved away here, so the log lines above must come first.
  network.options.onMessage(std::move(message));
}

// A packet whose lengths do not agree with each other and with its frame is dropped whole.
void Report_Flaw(NodeCode code, PacketView::Flaw flaw, std::string_view packet) {
  constexpr LocalText kExtensionTooLong = {
      "ERROR: Longitud destinatarios en el mensaje recibido es excesiva",
      "ERROR: target length in received message is too long"};
  constexpr LocalText kBodyTooLong = {"ERROR: Longitud interna en el mensaje es excesiva",
                                      "ERROR: Internal length in message is too long"};
  constexpr LocalText kTotalDisagrees = {
      "ERROR: Longitud total en el mensaje recibido no coincide con lo recibido",
      "ERROR: total length in received message does not match what was received"};
  // The caller has ruled out Flaw::None, so whatever is neither of the first two is a wrong total.
  // The link stays open, since only this packet is given up.
  const LocalText& text = flaw == PacketView::Flaw::ExtensionTooLong ? kExtensionTooLong
                          : flaw == PacketView::Flaw::BodyTooLong    ? kBodyTooLong
                                                                     : kTotalDisagrees;
  Report_Link_Error(code, LinkEvent::BadPacket, Localized(text));
  const ForcedLogSection forced;
  Log_Begin_Line("Error in message content");
  Log_Append({LogItem::Outside(packet)});
}

// Only a local node may call in. A refused caller is named by the code it gave.
bool Identify(ConnectionId id, NodeCode source) {
  if (!Is_Local_Node(source)) {
    Report_Link_Error(source, LinkEvent::NotIdentified);
    Socket_Close_Node(id);
    return false;
  }
  if (Is_Peer_Code(source)) Peer_Link_Register(source);
  // The connection must be registered under its code before NET_Add_Node. When the node is already
  // known, NodeQueue::Add looks the connection up by that code to pause it, and wakes the sender,
  // which finds its socket the same way.
  IPR_set_ip(source, id);
  Socket_Mark_Named(id);
  // The medium decides what the link is sent later: TakesBroadcasts gives table events for locals
  // to Plain links and not to Peer ones.
  NET_Add_Node(source, Is_Peer_Code(source) ? Medium::Peer : Medium::Plain);
  return true;
}

void Qxcp_On_Receive(const QueueEntry& entry) {
  // The lookup is made before the packet can name its link, so node is a snapshot. That is why the
  // code is copied into it after Identify succeeds.
  NodeLookup node = IPR_Lookup_Id(entry.source);
  const PacketView packet = Parse_Packet(entry.data);
  if (packet.flaw != PacketView::Flaw::None) return Report_Flaw(node.code, packet.flaw, entry.data);

  if (node.state == NodeLookup::State::Waiting) {
    if (!Identify(entry.source, packet.source)) return;
    node.code = packet.source;
  }
  // Only names its link: the socket layer has answered the request for the time that it stood for.
  if (packet.body.empty()) return;
  // True means that the peer registry has used up the packet, and the program does not see it.
  if (Is_Peer_Code(node.code) && Peer_Identify(node.code, packet.body)) return;
  // The body is copied because packet only views the entry's bytes. Sender is the link's node and
  // source the code in the packet; they differ when the packet states another node than the one
  // that delivered it.
  NET_Deliver({std::string(packet.body), node.code, packet.source});
}

// Raw data has no header, so the message number is put in front of it to let the program read it
// like any other message. With no stated source, the link's own code fills both fields.
void Deliver_Raw(std::string_view number, QueueEntry entry) {
  const NodeCode code = IPR_Lookup_Id(entry.source).code;
  NET_Deliver({.body = std::move(entry.data.insert(0, number)),
               .sender = code,
               .source = code,
               .isRawData = true});
}

// Takes the entry by value so that raw data and own posts can be moved on to the program without a
// copy.
void Dispatch(QueueEntry entry) {
  switch (entry.type) {
    case EntryType::Packet: return Qxcp_On_Receive(entry);
    case EntryType::Connected: return Qxcp_On_Open(entry.source);
    case EntryType::Closed: return Qxcp_On_Close(entry.source);
    case EntryType::Event: return Qxcp_On_Error(entry);
    case EntryType::RawRecord:
      return Deliver_Raw(Message_Tag<message_numbers::kRawRecord>(), std::move(entry));
    case EntryType::RawStream:
      return Deliver_Raw(Message_Tag<message_numbers::kRawStream>(), std::move(entry));
    case EntryType::SendTimedOut:
      return Report_Link_Error(IPR_Lookup_Id(entry.source).code, LinkEvent::None,
                               "(Error de envío)"_ansi);
    case EntryType::OwnPost:
    case EntryType::OwnPostLate:
      // Not traced: a notice may hold the proxy's password.
      return network.options.onMessage({.body = std::move(entry.data), .isOwnPost = true});
  }
}

// The local code is passed as a function, not a value, because it stays 0 until it is assigned.
// Room in a socket wakes the sender thread, which then flushes the waiting links. Only a routing
// program listens.
SocketManagerOptions Manager_Options(const NetworkOptions& options) {
  return {
      .links = {.timeouts = options.timeouts,
                .rawRecordLength = options.rawRecordLength,
                .ownCode = Local_Node_Code,
                .onAlert =
                    [](std::string_view text) {
                      network.options.onErrorText(0, kAlertKind, text);
                    }},
      .listens = (options.flags & kNetworkRouting) != 0,
      .onRoomToSend = [] { NodeQueue::Get().WakeSender(); },
      .mayReadHeldLinks = [] { return NodeQueue::Get().HasRoomForHeldInput(); },
  };
}

}  // namespace

NetResult NET_Init(NetworkOptions options) {
  // Comes before the running test because Start also merges the flags. A second NET_Init therefore
  // adds its flags, starts no second thread and leaves the first call's options in place.
  if (!NodeQueue::Get().Start(options.flags)) return NetResult::ThreadFailed;
  if (network.running) return NetResult::Ok;

  network.options = std::move(options);
  PacketQueue::Get().Init({.groupingLimit = network.options.groupingLimit,
                           .onArrival = network.options.onPumpWanted,
                           .onRoom = Socket_Manager_Wake});
  // If the sockets fail to start, the queue and the sender thread are taken down again, so
  // NET_Init can be called once more.
  if (!Socket_Manager_Start(Manager_Options(network.options))) {
    PacketQueue::Get().Shutdown();
    NodeQueue::Get().Stop();
    return NetResult::StartFailed;
  }
  network.running = true;
  return NetResult::Ok;
}

// Leaves running false, so sends, broadcasts and events still do nothing; only the queue and its
// pump work.
void NET_Serve_Own_Posts(NetworkOptions options) {
  if (NET_Queue_Is_Served()) return;
  network.options = std::move(options);
  PacketQueue::Get().Init({.onArrival = network.options.onPumpWanted});
  network.servesOwnPosts = true;
}

bool NET_Queue_Is_Served() { return network.running || network.servesOwnPosts; }

void NET_Shutdown() {
  if (network.servesOwnPosts.exchange(false)) PacketQueue::Get().Shutdown();
  // The exchange makes a second call skip this block. Running is already false while the links
  // close, so NET_Notify_Event reports none of these closes.
  if (network.running.exchange(false)) {
    // First, or a full queue would keep the links from reading their peers' closes.
    PacketQueue::Get().Shutdown();
    // Needs both the sockets and the sender thread, as it waits for queued packets to leave; hence
    // those two stop after it. The address registry is cleared later still, because closing a link
    // looks its connection up by code.
    NodeQueue::Get().CloseAll();
    Socket_Manager_Stop();
    if (Node_Hooks().stopTransferQueue) Node_Hooks().stopTransferQueue();
    NodeQueue::Get().Stop();
    IPR_Clear();
    Peer_Clear();
    if (Node_Hooks().onPeersCleared) Node_Hooks().onPeersCleared();
  }
  KeyFileStore_Clear();
}

bool NET_Is_Running() { return network.running; }

void NET_Pump() {
  // A callback may itself pump while it waits for something. The pumping flag makes that inner
  // call return at once, so entries are handled one after another and never nested.
  if (!NET_Queue_Is_Served() || network.suspended || network.pumping) return;
  std::optional<QueueEntry> entry = PacketQueue::Get().Take();
  if (!entry) return;
  network.pumping = true;
  Dispatch(std::move(*entry));
  network.pumping = false;
  // One call handles one entry, so what remains needs another request. With three entries waiting,
  // the first two calls each ask again and the third does not.
  if (PacketQueue::Get().HasEntries() && network.options.onPumpWanted) {
    network.options.onPumpWanted();
  }
}

void NET_Set_Suspended(bool suspended) { network.suspended = suspended; }

bool NET_Wait_Queue(std::chrono::milliseconds limit) { return PacketQueue::Get().Wait(limit); }

// False inside a callback even when entries wait, because NET_Pump would not take them there.
bool NET_Has_Pending() { return !network.pumping && PacketQueue::Get().HasEntries(); }

void NET_Flush_Sockets() {
  if (network.running) Socket_Manager_Wake();
}

std::string NET_Status_Line() { return PacketQueue::Get().StatusLine(); }

std::string Node_Connection_Data(NodeCode code) {
  // An id of 0 means that the node has no connection. The socket may also be gone by the time its
  // counts are asked for, which gives an empty line too.
  const ConnectionId id = IPR_Id_Of(code);
  const std::optional<FrameCounts> counts = id != 0 ? Socket_Frame_Counts(id) : std::nullopt;
  return counts ? PacketQueue::Get().SourceLine(id, *counts) : std::string();
}

// The 0 stands for no connection. Dispatch passes own posts on without looking up a node, so
// sender and source stay 0.
void NET_Post_Local(std::string body) {
  PacketQueue::Get().Post({EntryType::OwnPost, 0, std::move(body)});
}

void NET_Post_Local_Alt(std::string body) {
  PacketQueue::Get().Post({EntryType::OwnPostLate, 0, std::move(body)});
}

void NET_Send_Message(const OutgoingMessage& message) {
  if (network.running) NodeQueue::Get().Send(message);
}

void NET_Broadcast(std::string_view body, Priority priority) {
  if (network.running) NodeQueue::Get().Broadcast(NetPacket::InitPlain(body, priority));
}

// A cheap test, not a promise. Peers count as local nodes here, yet they take no table events, so
// a broadcast may still reach nobody. For ToServer the answer is true without a look at the links.
bool NET_Has_Subscribers(PacketClass packetClass) {
  NodeQueue& nodes = NodeQueue::Get();
  return packetClass != PacketClass::ToLocals || (nodes.IsServer() && nodes.HasLocalNodes());
}

void NET_Send_Error_Data(NodeCode client, uint16_t port, std::string_view data, char letter) {
  // Each piece states the total and its own size. For 3000 bytes the pieces hold 1400, 1400 and
  // 200 and each gives 3000 as the total. Empty data sends nothing.
  for (size_t sent = 0; sent < data.size(); sent += kBrowserChunkSize) {
    const std::string_view chunk = data.substr(sent, kBrowserChunkSize);
    ByteWriter body;
    body.Bytes(Message_Tag<message_numbers::kBrowserPiece>())
        .U32(client)
        .U16(port)
        .Zeros(kClientDataSize)
        .Write(letter);
    body.U16(data.size()).U16(chunk.size()).Bytes(chunk);
    NET_Send_Message({{&kBrowserGateway, 1}, body.View(), kBrowserDataPriority});
  }
}

void NET_Notify_Event(const NetEvent& event) {
  if (network.running) network.options.onEvent(event);
}

void NET_Report_Error(NetEventKind kind, int16_t value) {
  if (!network.running) return;
  // Stored before the event goes out, so a program that reads the number on hearing of it finds
  // this one.
  Set_Last_Net_Error(value);
  NET_Notify_Event({.kind = kind});
}

bool NET_Close_Request(std::string_view text) {
  NET_Notify_Event({.kind = NetEventKind::CloseRequest, .text = text});
  return network.running;
}

void NET_Add_Node(NodeCode code, Medium medium) {
  NodeQueue::Get().Add(code, medium);
  // Add's answer is not used: a node that was already there, now on a new connection, is announced
  // as connected again.
  Trace_Node(Is_Local_Node(code) ? "Añade nodo LOCAL a QUEUE " : "Añade nodo SERVIDOR a QUEUE ",
             code);
  NET_Notify_Event({code, NetEventKind::Connected});
}

NetResult NET_Set_Timeouts(NodeCode code, int seconds) {
  return Socket_Set_Timeouts(IPR_Id_Of(code), seconds) ? NetResult::Ok : NetResult::NotConnected;
}

void NET_Set_Op_Marks(uint16_t marks) { network.opMarks = marks; }

char NET_Op_Mark(int kind) {
  // With marks 0x2B2D, kinds 0 and 2 give '+' (0x2B) and the other kinds give '-' (0x2D), as the
  // cast keeps only the low byte.
  const uint16_t marks = network.opMarks;
  return static_cast<char>(kind == 0 || kind == 2 ? marks >> 8 : marks);
}

}  // namespace kiv

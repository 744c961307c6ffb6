/*
 * Keeps the published tables and connects them to the node links. The state in mode_ steers it: a
 * master's arrival makes it MasterKnown, Announce makes it Announced and starts the tables, and
 * the master's removal makes it NoMaster and stops them. Incoming bytes enter at OnMessage, which
 * handles master loss and identity itself and hands other events to Deliver for their table.
 * Outgoing events leave through the send methods as packets for the server or for local nodes.
 */
#include "net/remote/table_replicator.h"

#include <algorithm>

#include "db/memory/node_identity.h"
#include "net/nodes/network.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr Priority kRegistryPriority = 20;
constexpr uint16_t kOwnPublishFlags = 1;

NetPacket Packet_Of(PacketClass packetClass, const TableEvent& event, Priority priority) {
  return NetPacket::InitTableEvent(packetClass, event.Bytes(), priority);
}

}  // namespace

// Never destroyed, as the files that are published in it are not.
TableReplicator& TableReplicator::Get() {
  static TableReplicator& replicator = *new TableReplicator;
  return replicator;
}

// --- The registry

std::shared_ptr<C_DATA> TableReplicator::Find(uint16_t number) const {
  // Searches one by one, since the tables are sorted by order key and not by number.
  const auto found = std::ranges::find(tables_, number, &C_DATA::Number);
  return found != tables_.end() ? *found : nullptr;
}

RuntimeError TableReplicator::AddTable(std::shared_ptr<C_DATA> table) {
  if (Find(table->Number())) return TableAlreadyPublished;
  // A table goes behind those with an equal key, so equals keep their order of registration: with
  // keys 10, 20, 20, a new 10 lands second and a new 20 last.
  tables_.insert(std::ranges::upper_bound(tables_, table->GetOrderKey(), {}, &C_DATA::GetOrderKey),
                 table);
  // Before the announcement a table that is not local-only is just registered, and Announce starts
  // it later.
  if (mode_ == Mode::Announced || table->IsLocalOnly()) table->Start();
  return None;
}

RuntimeError TableReplicator::RemoveTable(uint16_t number) {
  // This pointer keeps the table alive for Stop after it has left the registry.
  const std::shared_ptr<C_DATA> table = Find(number);
  if (!table) return TableNotPublished;
  std::erase(tables_, table);
  table->Stop(mode_ == Mode::Announced);
  return None;
}

RuntimeError TableReplicator::Announce(const std::shared_ptr<CompletionCall>& whenArrived) {
  if (!IsActive()) return NetworkNotRunning;
  // With no master there is nothing to wait for, and whenArrived is neither held nor released.
  if (mode_ == Mode::NoMaster) {
    StopTables(false);
    return None;
  }
  // Set before the loop, so a table that program code registers during it is started by AddTable,
  // although the copied list lacks it.
  mode_ = Mode::Announced;
  // Held meanwhile, so that it runs at once when no table has anything to wait for.
  if (whenArrived) whenArrived->Hold();
  for (const auto& table : PinnedTables()) {
    // The call is attached just to tables whose Start returns true.
    if (table->Start() && whenArrived) table->AttachCompletion(whenArrived);
  }
  if (whenArrived) whenArrived->Release();
  return None;
}

RuntimeError TableReplicator::Resync(uint16_t number) {
  if (mode_ == Mode::NoMaster) {
    StopTables(false);
    return None;
  }
  const std::shared_ptr<C_DATA> table = Find(number);
  if (!table) return TableNotPublished;
  table->Start();
  return None;
}

RuntimeError TableReplicator::SubscribeByKey(uint16_t number, const KeySubscription& subscription) {
  const std::shared_ptr<C_DATA> table = Find(number);
  if (!table) return TableAlreadyPublished;  // the number that programs know for this too
  // The table is started before its subscription changes, whether this call adds or removes one.
  table->Start();
  KeyInterest interest{subscription.type, std::string(subscription.subscriber),
                       subscription.key.number, std::string(subscription.value)};
  if (subscription.subscribe) {
    table->Subscribe(std::move(interest), kOwnSubscriber, kOwnPublishFlags);
  } else {
    table->UnSubscribe(std::move(interest), kOwnSubscriber);
  }
  return None;
}

// The local nodes lose their master with ours.
void TableReplicator::StopTables(bool announce) {
  if (HasLocalNodes()) BroadcastToLocals({TableEventKind::MasterLost}, kRegistryPriority, 0);
  for (const auto& table : PinnedTables()) table->Stop(announce);
}

// --- What the network reports

void TableReplicator::OnNodeAdded(NodeCode node) {
  if (IsMaster(node)) mode_ = Mode::MasterKnown;
}

void TableReplicator::OnNodeRemoved(NodeCode node) {
  if (IsMaster(node)) {
    // Changed before the tables stop, so program code run by Stop already finds no master.
    mode_ = Mode::NoMaster;
    // The tables are told to announce the stop just when the removed master has the server's code.
    StopTables(node == kServerCode);
  } else {
    for (const auto& table : PinnedTables()) table->DropNodeSubscriptions(node);
  }
}

// True also covers events that were dropped, such as malformed ones; False comes from Deliver
// alone, when no table has the number.
bool TableReplicator::OnMessage(std::string_view bytes, NodeCode sender, NodeCode source) {
  const std::optional<TableEvent> event = TableEvent::From(bytes);
  if (!event) {
    Trace("Malformed table event dropped, length {}", bytes.size());
    return true;
  }
  if (event->kind != TableEventKind::MasterLost && event->kind != TableEventKind::Identity)
    return Deliver(*event, sender);

  // Master loss and identity come from above, so a local node cannot stop the tables or set this
  // node's identity.
  if (Is_Local_Node(sender)) {
    Trace("Table event {} of local node {} dropped", static_cast<char>(event->kind),
          Node_Code_Shown(sender));
  } else if (event->kind == TableEventKind::MasterLost) {
    // The link itself stands, so the program may ask for its tables again.
    StopTables(false);
  } else {
    TakeIdentity(*event, source);
  }
  return true;
}

void TableReplicator::TakeIdentity(const TableEvent& event, NodeCode source) {
  ByteReader data(event.data);
  // Braces evaluate from left to right, so the two words are read in the order that they have in
  // the data.
  const NumberRange served{data.U32(), data.U32()};
  const uint16_t nodeWord = data.U16();
  // One test after the three reads covers them all, before any value is used.
  if (!data.Ok()) return Trace("Malformed table event dropped, length {}", event.data.size());
  Set_Node_Identity(served, nodeWord, source);
  BroadcastToLocals(event, kRegistryPriority, 0);
}

bool TableReplicator::Deliver(const TableEvent& event, NodeCode sender) {
  // A master's event waits on the announcement, except a request for all records. In NoMaster it
  // is dropped, yet reported as handled even if the table is unknown; in MasterKnown it reaches a
  // table that is already started.
  const bool needsAnnouncing =
      IsMaster(sender) && mode_ != Mode::Announced && event.kind != TableEventKind::RequestAll;
  if (needsAnnouncing && mode_ == Mode::NoMaster) return true;
  const std::shared_ptr<C_DATA> table = Find(event.table);
  if (!table) return false;
  if (!needsAnnouncing || table->IsStarted()) table->OnEvent(event, sender);
  return true;
}

// --- Roles and sending

bool TableReplicator::IsActive() const { return NET_Is_Running(); }
bool TableReplicator::IsServer() const { return NodeQueue::Get().IsServer(); }
bool TableReplicator::HasLocalNodes() const { return NET_Has_Subscribers(PacketClass::ToLocals); }
TableNode TableReplicator::OwnCode() const { return Local_Node_Code(); }

bool TableReplicator::IsMaster(TableNode node) const {
  // Away from the server, any node that is not local counts as master; on the server, just a code
  // that begins with "ME".
  if (!IsServer()) return !Is_Local_Node(node);
  return Node_Code_Char(node, 0) == 'M' && Node_Code_Char(node, 1) == 'E';
}

void TableReplicator::SendUp(const TableEvent& event, uint16_t priority) {
  NodeQueue::Get().Broadcast(Packet_Of(PacketClass::ToServer, event, priority));
}

void TableReplicator::SendToLocals(std::span<const TableNode> nodes, const TableEvent& event,
                                   uint16_t priority) {
  NodeQueue::Get().SendToLocals(nodes, Packet_Of(PacketClass::ToLocals, event, priority));
}

void TableReplicator::BroadcastToLocals(const TableEvent& event, uint16_t priority,
                                        TableNode except) {
  NodeQueue::Get().BroadcastOthers(Packet_Of(PacketClass::ToLocals, event, priority), except);
}

void TableReplicator::SetOpMarks(uint16_t marks) { NET_Set_Op_Marks(marks); }

}  // namespace kiv

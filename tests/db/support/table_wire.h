// Several nodes of published tables in one process: each is a file of its own, and their events
// travel as bytes through one queue.
#pragma once

#include <algorithm>
#include <deque>
#include <map>

#include "db/file_layer.h"
#include "db/tables/table_network.h"

namespace kiv::test {

class WireNode;

// Sending only queues; nothing reaches a node before Deliver. The one queue keeps the events of
// all nodes in the order they were sent, so a test can compare their letters as a string.
struct TableWire {
  struct Packet {
    WireNode* to;
    TableNode from;
    std::string bytes;
  };

  // Until nothing is left. Answers the letters of what was delivered.
  std::string Deliver();

  std::deque<Packet> packets;
};

// A node registers with its master when built and leaves it when destroyed, so the master and the
// wire must outlive it.
class WireNode final : public TableNetwork {
 public:
  WireNode(TableWire& wire, std::string_view code, FileNumber file, WireNode* master = nullptr)
      : wire_(wire), code_(Load<TableNode>(code.data())), file_(file), master_(master) {
    if (master != nullptr) master->locals_[code_] = this;
  }
  // Closing can still send events, so the node leaves its master and the queue only afterwards.
  // Packets addressed to it must go, since Deliver would follow their pointer.
  ~WireNode() override {
    Reset_Memory_Open_Count(file_);
    Close_File(file_);
    if (master_ != nullptr) master_->locals_.erase(code_);
    std::erase_if(wire_.packets, [this](const auto& packet) { return packet.to == this; });
  }

  // The network is set only while the file opens, so that the table joins this node and not
  // another in the process.
  RuntimeError Open(bool localOnly = false) {
    Set_Table_Network(this);
    const RuntimeError error = Open_File(file_, 0, {.localOnly = localOnly});
    Set_Table_Network(nullptr);
    return error;
  }

  std::shared_ptr<C_DATA> Table() const { return table_; }

  RuntimeError AddTable(std::shared_ptr<C_DATA> table) override {
    table_ = std::move(table);
    table_->Start();
    return RuntimeError::None;
  }
  RuntimeError RemoveTable(uint16_t) override {
    // table_ is already null while the table stops; the exchanged pointer keeps the table alive
    // until Stop returns.
    std::exchange(table_, nullptr)->Stop(true);
    return RuntimeError::None;
  }
  RuntimeError Resync(uint16_t) override { return RuntimeError::None; }
  RuntimeError SubscribeByKey(uint16_t, const KeySubscription&) override {
    return RuntimeError::TableNotPublished;
  }

  bool IsActive() const override { return true; }
  // Tests the lowest byte, which is the first character on a little-endian machine: the S of SRV1
  // is above '9', the 0 of 0001 is not.
  bool IsServer() const override { return static_cast<char>(code_) > '9'; }
  bool IsMaster(TableNode node) const override { return master_ && node == master_->code_; }
  bool HasLocalNodes() const override { return !locals_.empty(); }
  bool HasMaster() const override { return master_ != nullptr; }
  TableNode OwnCode() const override { return code_; }

  void SendUp(const TableEvent& event, uint16_t) override {
    if (master_ != nullptr) wire_.packets.push_back({master_, code_, event.Bytes()});
  }
  void SendToLocals(std::span<const TableNode> nodes, const TableEvent& event, uint16_t) override {
    for (const TableNode node : nodes) {
      // Checked first, as operator[] would add a null node for an unknown code.
      if (locals_.contains(node)) wire_.packets.push_back({locals_[node], code_, event.Bytes()});
    }
  }
  void BroadcastToLocals(const TableEvent& event, uint16_t, TableNode except) override {
    for (const auto& [code, node] : locals_) {
      if (code != except) wire_.packets.push_back({node, code_, event.Bytes()});
    }
  }
  void SetOpMarks(uint16_t) override {}

 private:
  TableWire& wire_;
  const TableNode code_;
  const FileNumber file_;
  WireNode* const master_;
  std::map<TableNode, WireNode*> locals_;
  std::shared_ptr<C_DATA> table_;
};

inline std::string TableWire::Deliver() {
  std::string letters;
  while (!packets.empty()) {
    // Taken off the queue before it is handled, since OnEvent may queue more, which this same call
    // delivers. The letter counts even if the node has no table and the event is dropped.
    const Packet packet = std::move(packets.front());
    packets.pop_front();
    letters += packet.bytes.front();
    if (const auto table = packet.to->Table())
      table->OnEvent(TableEvent::From(packet.bytes).value(), packet.from);
  }
  return letters;
}

}  // namespace kiv::test

// The registry of published tables: it joins them to the node links, and follows the comings and
// goings of their master and subscribers. Interpreter thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "db/tables/table_network.h"
#include "net/transport/node_code.h"

namespace kiv {

class TableReplicator final : public TableNetwork {
 public:
  // The process's registry.
  static TableReplicator& Get();

  // Starts every table, and each one that is registered later. `whenArrived` may be null; it is
  // released when all have their records. Without a master the tables are stopped instead.
  RuntimeError Announce(const std::shared_ptr<CompletionCall>& whenArrived);

  void OnNodeAdded(NodeCode node);
  void OnNodeRemoved(NodeCode node);
  // False when the event is for no table that is registered here.
  bool OnMessage(std::string_view bytes, NodeCode sender, NodeCode source);

  RuntimeError AddTable(std::shared_ptr<C_DATA> table) override;
  RuntimeError RemoveTable(uint16_t number) override;
  RuntimeError Resync(uint16_t number) override;
  RuntimeError SubscribeByKey(uint16_t number, const KeySubscription& subscription) override;

  bool IsActive() const override;
  bool IsServer() const override;
  bool IsMaster(TableNode node) const override;
  bool HasLocalNodes() const override;
  bool HasMaster() const override { return mode_ != Mode::NoMaster; }
  TableNode OwnCode() const override;

  void SendUp(const TableEvent& event, uint16_t priority) override;
  void SendToLocals(std::span<const TableNode> nodes, const TableEvent& event,
                    uint16_t priority) override;
  void BroadcastToLocals(const TableEvent& event, uint16_t priority, TableNode except) override;
  void SetOpMarks(uint16_t marks) override;

 private:
  using Tables = std::vector<std::shared_ptr<C_DATA>>;
  enum class Mode { NoMaster, MasterKnown, Announced };

  std::shared_ptr<C_DATA> Find(uint16_t number) const;
  // A table's operations can run program code, which may open and close others.
  Tables PinnedTables() const { return tables_; }
  void StopTables(bool announce);
  void TakeIdentity(const TableEvent& event, NodeCode source);
  bool Deliver(const TableEvent& event, NodeCode sender);

  Tables tables_;  // by their order keys
  Mode mode_ = Mode::NoMaster;
};

}  // namespace kiv

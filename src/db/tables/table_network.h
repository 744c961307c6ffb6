// What published tables need from the network. Without one, a published file cannot be opened
// (3038).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "db/tables/c_data.h"

namespace kiv {

class TableNetwork {
 public:
  virtual ~TableNetwork() = default;

  // --- The registry

  // 545 when the number is taken. It may start the table.
  virtual RuntimeError AddTable(std::shared_ptr<C_DATA> table) = 0;
  // Stops the table and forgets it.
  virtual RuntimeError RemoveTable(uint16_t number) = 0;
  virtual RuntimeError Resync(uint16_t number) = 0;
  virtual RuntimeError SubscribeByKey(uint16_t number, const KeySubscription& subscription) = 0;

  // --- Roles

  virtual bool IsActive() const = 0;
  virtual bool IsServer() const = 0;
  virtual bool IsMaster(TableNode node) const = 0;
  virtual bool HasLocalNodes() const = 0;
  // A master is linked, which could send again the records that are held for subscriptions.
  virtual bool HasMaster() const = 0;
  virtual TableNode OwnCode() const = 0;

  // --- Sending. What cannot be queued is lost without a word.

  // Class 0: towards the servers and masters.
  virtual void SendUp(const TableEvent& event, uint16_t priority) = 0;
  // Class 1: to those of the nodes that are local ones.
  virtual void SendToLocals(std::span<const TableNode> nodes, const TableEvent& event,
                            uint16_t priority) = 0;
  // Class 1: to every local node but one, which may be 0.
  virtual void BroadcastToLocals(const TableEvent& event, uint16_t priority, TableNode except) = 0;

  // The flags word of the event being applied, for the program's triggers to ask about.
  virtual void SetOpMarks(uint16_t marks) = 0;
};

// It must outlive every published file. Null withdraws it.
void Set_Table_Network(TableNetwork* network);
TableNetwork* Table_Network();

// The remote log hears of changes that are 'S'ent or 'R'eceived; `code` is 888 for the latter.
using TableEventLog = std::function<void(const TableEvent& event, char mark, int code)>;
void Set_Table_Event_Log(TableEventLog log);
bool Has_Table_Event_Log();
void Send_Remote_Log_Event(const TableEvent& event, char mark, int code);

}  // namespace kiv

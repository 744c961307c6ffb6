// A published table, as its file and the network's registry drive it.
//
// Interpreter thread only. Most operations can run program code, which may close the file and so
// unregister the table: call them through a shared pointer of your own.
#pragma once

#include <cstdint>
#include <memory>

#include "db/storage.h"
#include "db/tables/table_event.h"

namespace kiv {

struct StoredChange;

// A bit of WriteFlags: only the masters are told, with the whole record.
inline constexpr WriteFlags kWriteUpwards = 0x02;

class C_DATA {
 public:
  virtual ~C_DATA() = default;

  virtual uint16_t Number() const = 0;       // the file code
  virtual uint32_t GetOrderKey() const = 0;  // tables are started in this order
  virtual bool IsLocalOnly() const = 0;      // it is to be started as soon as it is registered
  virtual bool IsStarted() const = 0;

  // True when it has asked for its records.
  virtual bool Start() = 0;
  // With `announce` the masters are told.
  virtual void Stop(bool announce) = 0;
  // It is released when the records have arrived. A table that is not started ignores it.
  virtual void AttachCompletion(const std::shared_ptr<CompletionCall>& completion) = 0;

  // --- The program's changes, from the record buffer

  virtual RuntimeError AddPublish(WriteFlags flags, StoredChange* stored = nullptr) = 0;
  virtual RuntimeError RewritePublish(WriteFlags flags, StoredChange* stored = nullptr) = 0;
  virtual RuntimeError DeletePublish(WriteFlags flags, StoredChange* stored = nullptr) = 0;

  // --- Other nodes

  // Traces and applies any event but MasterLost and Identity, which are the registry's. A malformed
  // one is dropped with a trace line and answers 536.
  virtual RuntimeError OnEvent(const TableEvent& event, TableNode sender) = 0;
  // Forgets what a node that is gone had subscribed, and gives back the file references it held.
  virtual void DropNodeSubscriptions(TableNode node) = 0;

  // --- Subscriptions by key. The program's own are made for kOwnSubscriber.

  // False for a key that is not one of the file's alias keys.
  virtual bool Subscribe(KeyInterest interest, TableNode node, uint16_t publishFlags) = 0;
  virtual void UnSubscribe(KeyInterest interest, TableNode node) = 0;
  virtual bool IsTableSubscribed() const = 0;
  virtual uint16_t GetPublishFlag() const = 0;  // the last that was not 0
};

}  // namespace kiv

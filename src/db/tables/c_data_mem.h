// A memory file as a published table.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "db/memory/file_mem.h"
#include "db/tables/c_data.h"
#include "db/tables/subscribers.h"
#include "db/tables/table_network.h"

namespace kiv {

class C_DATA_MEM final : public C_DATA {
 public:
  C_DATA_MEM(std::shared_ptr<FileMem> records, TableNetwork& network, bool localOnly);
  ~C_DATA_MEM() override;

  uint16_t Number() const override { return Def().fileCode; }
  uint32_t GetOrderKey() const override;
  bool IsLocalOnly() const override { return localOnly_; }
  bool IsStarted() const override { return started_; }

  bool Start() override;
  void Stop(bool announce) override;
  void AttachCompletion(const std::shared_ptr<CompletionCall>& completion) override;

  RuntimeError AddPublish(WriteFlags flags, StoredChange* stored) override;
  RuntimeError RewritePublish(WriteFlags flags, StoredChange* stored) override;
  RuntimeError DeletePublish(WriteFlags flags, StoredChange* stored) override;

  RuntimeError OnEvent(const TableEvent& event, TableNode sender) override;
  void DropNodeSubscriptions(TableNode node) override;

  bool Subscribe(KeyInterest interest, TableNode node, uint16_t publishFlags) override;
  void UnSubscribe(KeyInterest interest, TableNode node) override;
  bool IsTableSubscribed() const override { return subscribedAll_; }
  uint16_t GetPublishFlag() const override { return publishFlags_; }

 private:
  const StorageDef& Def() const { return records_->File().Def(); }
  bool FileForbidsPublishing() const;
  bool RunTrigger(TriggerTime when, TriggerOperation operation) const;
  void NotifyRenumbered(uint32_t oldNumber, uint32_t newNumber) const;
  void AbandonCompletion();
  void ReleaseCompletion();

  // --- Sending (c_data_mem.cpp)
  TableEvent MakeEvent(TableEventKind kind, std::string data = {}) const;
  TableEvent RecordEvent(TableEventKind kind, const MemRecord& record, uint16_t flags) const;
  void SendUp(const TableEvent& event) const;
  void SendUpAndLog(const TableEvent& event) const;
  void SendTo(TableNode node, const TableEvent& event) const;
  // Those who want the record as it is, or wanted it as it was `before` a change.
  TableNodes Interested(std::string_view record, std::string_view before) const;
  void SendToSubscribers(const TableEvent& event, std::string_view record,
                         std::string_view before = {}) const;
  void ForwardToSubscribers(const TableEvent& event, std::string_view record, TableNode sender,
                            std::string_view before = {}) const;

  // --- Received changes (apply_events.cpp)
  bool IsWellFormed(const TableEvent& event) const;
  void TraceEvent(const TableEvent& event) const;
  RuntimeError Dispatch(const TableEvent& event, TableNode sender);
  // It holds only the records that its subscriptions by key want, copies of its masters'. A table
  // without a master, or one that does not publish, holds all of its own.
  bool KeepsOnlyWhatIsOfInterest() const {
    return !subscribedAll_ && !Def().aliasKeys.empty() && network_.HasMaster() && !noPublish_;
  }
  bool IsNotOfInterest(std::string_view record) const;
  bool ToleratesMissingRecords() const { return acceptsKnownKeys_ || synchronising_; }
  void PassUp(const TableEvent& event, TableNode sender) const;
  // The applied record goes on, upwards and to the subscribers here, as an event of that kind.
  RuntimeError ApplyInsert(const TableEvent& event, TableNode sender,
                           TableEventKind passedOnAs = TableEventKind::Insert);
  RuntimeError ApplyUpdate(const TableEvent& event, TableNode sender);
  RuntimeError ApplyDelete(const TableEvent& event, TableNode sender);
  RuntimeError ApplyCopy(const TableEvent& event, TableNode sender);
  void ApplyControl(const TableEvent& event);
  void LogReceived(const TableEvent& event) const;

  // --- Copying the table (synchronisation.cpp)
  void RequestTable();
  void SendAllRecords(TableNode node) const;
  void SendCopy(TableNode node, const MemRecord& record) const;
  void CompareTable(const TableEvent& query, TableNode sender) const;
  RuntimeError ApplyIdBatch(const TableEvent& event, TableNode sender);
  void SendRequested(const TableEvent& event, TableNode sender) const;

  // --- Subscriptions (subscriptions.cpp)
  RuntimeError OnSubscribe(const TableEvent& event, TableNode sender);
  RuntimeError OnUnsubscribe(const TableEvent& event, TableNode sender);
  void AddTableSubscriber(TableNode node);
  void SubscribeToWholeTable() const;
  void SendRequest(TableEventKind kind, const KeyInterest& interest) const;
  bool Normalise(KeyInterest& interest) const;
  bool Withdraw(const KeyInterest& interest, TableNode node);
  void Delete_Recs_Subscribe(const KeyInterest& interest);
  // Deletes a copy that nobody here wants, without publishing it. Only for a table that keeps only
  // what is of interest.
  void DropCopy(uint32_t number);
  void TakeOpening(TableNode node);
  void ReleaseOpening(TableNode node);

  const std::shared_ptr<FileMem> records_;
  TableNetwork& network_;
  const bool localOnly_;
  bool started_ = false;
  bool noPublish_;
  bool subscribedAll_ = false;
  bool acceptsKnownKeys_ = false;  // a record was added locally, which its master's copy replaces
  bool applyingCopy_ = false;
  bool synchronising_ = false;
  bool logsEvents_ = false;
  uint16_t publishFlags_ = 0;
  TableNode sender_ = 0;  // of the event being applied

  std::shared_ptr<CompletionCall> completion_;
  std::vector<uint32_t> missing_;
  Subscribers subscribers_;
  std::map<TableNode, std::set<KeyInterest>> pending_;
  std::map<KeyInterest, int> shared_;  // asked of the masters, for so many nodes
  std::map<TableNode, int> openings_;  // references to the file, which keep it open for a node
};

}  // namespace kiv

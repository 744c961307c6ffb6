// The blocks of shared memory of one export, and the bridge process that reads them.
#pragma once

#include <deque>
#include <string>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "rz/export_queue/format/queue_record.h"

namespace kiv {

// A block exists only while someone has it open, so the chain keeps each until the bridge is done
// with it, however long the spreadsheet takes to start.
class BlockChain {
 public:
  // Makes the first block, and answers its name.
  std::optional<std::string> Begin();
  bool StartBridge(const Command& command) { return !Failed(bridge_.Start(command)); }
  bool BridgeIsRunning() { return bridge_.IsRunning(); }

  // False when the record needs a further block and none can be made. It is then not sent.
  bool Send(const XL_QUEUE_RECORD& record);
  // Nothing more will be sent, so the newest block may go too.
  void Seal() { sealed_ = true; }

  void ReleaseFinishedBlocks();
  size_t BlockCount() const { return blocks_.size(); }

  // Changes while the bridge works.
  int64_t Progress() const;
  // Whether the bridge has every block open, so that they would outlive this process.
  bool IsHeldByBridge() const;

 private:
  void Publish(const XL_QUEUE_RECORD& record);

  std::deque<SharedMemory> blocks_;  // oldest first
  Process bridge_;
  size_t position_ = 0;  // in the newest block
  int32_t sequence_ = 0;
  bool sealed_ = false;
};

}  // namespace kiv

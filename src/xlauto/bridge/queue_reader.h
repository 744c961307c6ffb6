// The reading end of the export queue.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/shared_memory.h"
#include "rz/export_queue/format/queue_record.h"

namespace kiv::xlauto {

// How long a reader waits for the next record.
struct Patience {
  std::chrono::milliseconds pollInterval;
  unsigned polls;
};

class QueueReader {
 public:
  // Leaves the present block and goes to the start of the named one.
  WinError Open(std::string_view name);

  // The current record, whose texts lie in the block. Nothing when none comes in time, and for a
  // malformed one: there is no telling where its successor lies. A signal that asks the program to
  // end cuts the wait short.
  std::optional<XL_QUEUE_RECORD> Await(Patience patience);

  // Stores the current record's status, counts it and goes on to the next.
  void Acknowledge(const XL_QUEUE_RECORD& record, int16_t status);

  // Tells the writer that the block may go.
  void MarkDone() { Set_Block_Progress(block_.Bytes(), kXlBlockDone); }
  void Close() { block_.Close(); }

 private:
  std::span<char> Place() const { return block_.Bytes().subspan(position_); }

  SharedMemory block_;
  size_t position_ = 0;
};

}  // namespace kiv::xlauto

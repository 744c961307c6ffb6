// The broadcast through which everything that shows or computes from records learns of a change.
//
// Interpreter thread only. A listener may run program code, change records, and add or remove
// listeners, itself included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qz/program/numbers.h"

namespace kiv {

// The record concerned is the current record of the file's view.
enum class RecordChangeOp : uint16_t {
  Added = 1,  // also after a delete that failed
  Deleting = 2,
  Rewritten = 3,
  Emptied = 4,
  Reposition = 5,
  Renumbered = 6,
  Accumulated = 7,
  Reopened = 8,
};

struct RecordChange {
  FileNumber file = 0;  // RecordFile::Number
  ViewNumber key = 1;   // the view, or key, of the operation
  RecordChangeOp operation{};
  uint32_t oldNumber = 0;  // Renumbered only, as is the next
  uint32_t newNumber = 0;
  bool keptFromSolver = false;
};

// A change that another program made.
struct RemoteRecordChange {
  FileNumber file = 0;
  RecordChangeOp operation{};
  uint32_t record = 0;
};

void Notify_Record_Change(const RecordChange& change);
// Only grids listen to these. Nothing happens while the program is ending.
void Notify_Remote_Record_Change(const RemoteRecordChange& change);

// Listeners hear in this order, and within one rank in the order in which they came.
enum class ListenerRank { Grids, Charts, Calculations, Solver };

// The listener is called for as long as this is kept, and never after it is dropped.
using RecordListening = std::shared_ptr<void>;

[[nodiscard]] RecordListening Listen_To_Record_Changes(
    ListenerRank rank, std::function<void(const RecordChange&)> listener);
[[nodiscard]] RecordListening Listen_To_Remote_Record_Changes(
    std::function<void(const RemoteRecordChange&)> listener);

}  // namespace kiv

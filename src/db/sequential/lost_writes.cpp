/*
 * Remembers the first failed sync from an open to the close; later failures neither replace it nor
 * add a log line.
 */
#include "db/sequential/lost_writes.h"

#include <fmt/format.h>

#include <utility>

#include "qz/base/trace_log.h"

namespace kiv {

void LostWrites::Lose(const fs::path& path, WinError error) {
  if (Failed(why_)) return;
  why_ = error;
  Log_Force_Line(fmt::format("{}: a sync of the file failed (system error {}): what was written "
                             "to it since the last flush may not be on the disk, and every "
                             "later flush and its close fail, until it is opened again",
                             path.string(), Number_Of(error)),
                 "SEQ");
}

// Takes the error and resets it in one step, so a second close answers None.
WinError LostWrites::Close() { return std::exchange(why_, WinError::None); }

}  // namespace kiv

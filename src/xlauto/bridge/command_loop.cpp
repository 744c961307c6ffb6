/*
 * Repeats await, observe, apply and acknowledge until an end record, a stop status, a failure or a
 * signal decides the result.
 */
#include "xlauto/bridge/command_loop.h"

#include "platform/end_signals.h"

namespace kiv::xlauto {

LoopResult Bridge_Command_Loop(QueueReader& queue, Patience patience,
                               const LoopHandlers& handlers) {
  Status status = 0;
  while (status != XL_STATUS_STOP) {
    if (End_Was_Asked()) return {LoopEnd::Stopped, status};
    const std::optional<XL_QUEUE_RECORD> record = queue.Await(patience);
    // Await gives nothing both for a signal and for a lapse of time, so the signal is asked about
    // again.
    if (!record) return {End_Was_Asked() ? LoopEnd::Stopped : LoopEnd::TimedOut, status};
    handlers.observe(*record);
    if (record->code == XL_CMD_END) break;
    if (record->code == XL_CMD_NEXT_MAP) {
      // Copied first, because the text lies in the block that is about to be released.
      const std::string next(record->Text());
      queue.MarkDone();
      if (!handlers.openBlock(next)) return {LoopEnd::BlockMissing, status};
      continue;
    }
    if (!handlers.apply(*record, status)) return {LoopEnd::Abandoned, status};
    queue.Acknowledge(*record, status);
  }
  return {LoopEnd::Ended, status};
}

}  // namespace kiv::xlauto

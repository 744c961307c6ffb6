// An insert or a delete that could be neither made nor put back from its journal (tail_journal.h)
// leaves the sequential file unsettled: it may hold the change half made. Nothing is done with the
// file until it is opened again, which puts it back or finishes it as its journal is marked, and
// meanwhile every use of it, its close included, fails with one number.
#pragma once

#include <utility>

#include "db/sequential/tail_journal.h"
#include "platform/win_error.h"

namespace kiv {

class UnsettledChange {
 public:
  // What every use tells the program meanwhile: the system's number for a file that cannot be
  // recovered while it is held open.
  static constexpr WinError kRefusal{6818};

  // At an open, which settles the file.
  void Clear() { unsettled_ = false; }
  // After a change that moves records, made or failed: false when it left the file unsettled.
  bool Settled(const TailChange& change) {
    if (change.Unsettled()) unsettled_ = true;
    return !change.Unsettled();
  }
  // Whether the file is to be left alone until it is opened again.
  bool Refuses() const { return unsettled_; }
  // At the close, which ends the refusal: kRefusal for a file that was left unsettled.
  WinError Close() { return std::exchange(unsettled_, false) ? kRefusal : WinError::None; }

 private:
  bool unsettled_ = false;
};

}  // namespace kiv

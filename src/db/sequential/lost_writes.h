// What a failed sync of a sequential file may have cost. A sync that fails may have let the pages
// whose write-back failed be dropped, and marked clean: a later sync that succeeds proves nothing
// of them. The writes since the last flush are not kept to be written again, so once a sync has
// failed, every later flush and the close fail with its error, until the file is opened again.
#pragma once

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

class LostWrites {
 public:
  // At an open, which begins anew.
  void Clear() { why_ = WinError::None; }
  // A sync of the file at `path` failed with `error`: the first failure is kept, and logged.
  void Lose(const fs::path& path, WinError error);
  // The error of the sync that failed; None while none has.
  WinError Why() const { return why_; }
  // At the close, which ends it: the error of the sync that failed, if one did.
  WinError Close();

 private:
  WinError why_ = WinError::None;
};

}  // namespace kiv

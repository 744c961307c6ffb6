// Opens a view for a search, and afterwards puts back its position and its buffer.
#pragma once

#include "db/file_layer.h"
#include "db/saved_records.h"

namespace kiv {

class BorrowedView {
 public:
  BorrowedView(FileNumber file, ViewNumber view)
      : file_(file), view_(view), open_(!Failed(Open_View_Or_Group(file, view).error)) {
    if (!open_) return;
    saved_ = Save_View_Record(file, view);
    hasPosition_ = !Failed(Get_Position(file, view, position_));
  }

  ~BorrowedView() {
    if (!open_) return;
    Close_View_Or_Group(file_, view_);
    if (hasPosition_) Read_At_Position(file_, view_, position_);
    // Last, since the buffer may hold what the user has typed and not yet saved.
    Restore_View_Record(file_, view_, saved_);
  }

  BorrowedView(const BorrowedView&) = delete;
  BorrowedView& operator=(const BorrowedView&) = delete;

  bool IsOpen() const { return open_; }

 private:
  FileNumber file_;
  ViewNumber view_;
  bool open_;
  SavedSlot saved_ = kNothingSaved;
  RecordPosition position_;
  bool hasPosition_ = false;
};

}  // namespace kiv

// A view's position and record buffer, kept while a report moves through it.
#pragma once

#include <utility>

#include "db/file_layer.h"
#include "db/saved_records.h"

namespace kiv::rz {

// Destruction without Restore leaves the view where it is. File 0 keeps nothing.
class KeptPlace {
 public:
  KeptPlace(FileNumber file, ViewNumber view) : file_(file), view_(view) {
    if (file == 0) return;
    hasPosition_ = !Failed(Get_Position(file, view, position_));
    record_ = Save_View_Record(file, view);
  }
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;
  ~KeptPlace() { Discard_Saved_Record(record_); }

  void Restore() {
    if (file_ == 0) return;
    if (hasPosition_) Read_At_Position(file_, view_, position_);
    Restore_View_Record(file_, view_, std::exchange(record_, kNothingSaved));
  }

 private:
  FileNumber file_;
  ViewNumber view_;
  bool hasPosition_ = false;
  RecordPosition position_;
  SavedSlot record_ = kNothingSaved;
};

}  // namespace kiv::rz

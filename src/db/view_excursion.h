// Moving a view without the program noticing. Interpreter thread only.
#pragma once

#include "db/file_layer.h"
#include "db/saved_records.h"

namespace kiv {

// When it ends, the view has its former position and its record buffer, unsaved changes included.
class ViewExcursion {
 public:
  ViewExcursion(FileNumber file, ViewNumber view)
      : file_(file),
        view_(view),
        record_(Save_View_Record(file, view)),
        hadPosition_(!Failed(Get_Position(file, view, position_))) {}

  ~ViewExcursion() {
    if (hadPosition_) Read_At_Position(file_, view_, position_);
    Restore_View_Record(file_, view_, record_);
  }

  ViewExcursion(const ViewExcursion&) = delete;
  ViewExcursion& operator=(const ViewExcursion&) = delete;

  // Moves there and reads the record.
  bool Visit(RecordPosition position) const {
    return !Failed(Read_At_Position(file_, view_, position)) &&
           !Failed(Reread_Record(file_, view_));
  }

 private:
  FileNumber file_;
  ViewNumber view_;
  SavedSlot record_;
  RecordPosition position_;
  bool hadPosition_;
};

}  // namespace kiv

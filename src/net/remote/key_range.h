// Walks the records that a page request's key conditions leave of a view or group.
#pragma once

#include <string_view>

#include "net/remote/remote_message.h"
#include "net/remote/served_view.h"

namespace kiv {

// The first condition chooses where to start, and reading goes forward from there; the second
// says where to stop. Each move answers whether it found a record; Failure says whether a read
// failed on the way, rather than finding no more records.
class KeyRange {
 public:
  // All three must outlive it.
  KeyRange(ServedView& source, const RemoteSelection& selection, const RemotePageData& page);

  bool First();
  bool Next();
  // False when that record is gone.
  bool ResumeAt(RecordPosition position);
  // None unless the walk was stopped by a file that could not be read.
  RuntimeError Failure() const { return failure_; }

 private:
  bool ReadByKey(ReadMode mode);
  bool ReadInSet(ReadMode mode);
  bool ReadFirstByKey();
  bool PassEqualKeys(ReadMode direction);
  bool IsWithinBound() const;
  bool Found(RuntimeError read);

  ServedView& source_;
  const RemoteSelection& selection_;
  const KeyDef* const key_;
  const std::string_view start_;
  const std::string_view bound_;
  RuntimeError failure_ = RuntimeError::None;
};

}  // namespace kiv

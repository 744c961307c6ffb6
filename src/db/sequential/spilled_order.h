// A new order of a sequential file's records, kept on disk as it is made, so that it takes the
// same few hundred kilobytes of memory however many records the file holds.
//
// Two files without a name, in the data file's folder, hold it: the old numbers in their new order,
// and for each old number its new one. They go with the object, or with the process when it is
// killed, and leave nothing behind. Not for use by two threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/file.h"

namespace kiv {

class SpilledOrder {
 public:
  // Takes the old numbers of a run of places, in order.
  using Take = std::function<WinError(std::span<const uint32_t> numbers)>;

  // The order of a file of `records` records whose folder is `folder`.
  WinError Create(const fs::path& folder, uint32_t records);

  // The record that had number `old`, from 1 to the count of records, takes the next place. A
  // record that no place takes is left out, and its new number is 0.
  WinError Add(uint32_t old);
  // After the last Add, and before anything is read.
  WinError Finish();

  uint32_t Count() const { return count_; }
  // How many places from the first on hold the record that they held before.
  uint32_t Unchanged() const { return unchanged_; }
  // Whether it puts every record where it was.
  bool KeepsAll() const { return unchanged_ == records_ && count_ == records_; }

  // Hands the old numbers from place `first` (from 0) on to `take`, a run at a time, and answers
  // the first failure.
  WinError Walk(uint32_t first, const Take& take) const;
  // The record's new number; 0 for one left out, or when it cannot be read.
  uint32_t NewNumber(uint32_t old);

 private:
  struct Placed {
    uint32_t old = 0;
    uint32_t place = 0;  // from 1
  };

  WinError WriteOrder();
  WinError WriteNumbers();

  File order_;    // the old numbers by place
  File numbers_;  // the new numbers by old number, from 0
  uint32_t records_ = 0;
  uint32_t count_ = 0;
  uint32_t unchanged_ = 0;
  bool inPlace_ = true;  // every place so far holds its record
  std::vector<uint32_t> pendingOrder_;
  std::vector<Placed> pendingNumbers_;
  // The page of new numbers that the last lookup read.
  std::vector<uint32_t> page_;
  uint64_t pageIndex_ = UINT64_MAX;
};

}  // namespace kiv

#include "db/sequential/spilled_order.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr size_t kNumberSize = sizeof(uint32_t);
// How many numbers wait in memory before they go to their file, and how many a walk reads at once.
constexpr size_t kPending = 64 << 10;
// The new numbers are written and looked up a page at a time.
constexpr size_t kPageNumbers = 1 << 10;

WinError Outcome_Of(bool done) { return done ? WinError::None : Win_Error(errno); }

// A file that has no name from the start, where the file system can make one; elsewhere one whose
// name goes at once.
WinError Open_Unnamed(const fs::path& folder, File& file) {
  if (!Failed(file.Open(folder, O_TMPFILE | O_RDWR, 0600))) return WinError::None;
  std::string name = (folder / ".kiv-order-XXXXXX").string();
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) return Win_Error(errno);
  file = File(descriptor);
  return Outcome_Of(unlink(name.c_str()) == 0);
}

void Decode(std::string_view bytes, std::vector<uint32_t>& numbers) {
  numbers.resize(bytes.size() / kNumberSize);
  for (size_t index = 0; index < numbers.size(); ++index)
    numbers[index] = Load<uint32_t>(bytes.data() + index * kNumberSize);
}

}  // namespace

WinError SpilledOrder::Create(const fs::path& folder, uint32_t records) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  if (const WinError error = Open_Unnamed(where, order_); Failed(error)) return error;
  if (const WinError error = Open_Unnamed(where, numbers_); Failed(error)) return error;
  records_ = records;
  count_ = unchanged_ = 0;
  inPlace_ = true;
  pageIndex_ = UINT64_MAX;
  // Zeros, without a write: every record is left out until a place takes it.
  return numbers_.Truncate((uint64_t{records} + 1) * kNumberSize);
}

WinError SpilledOrder::Add(uint32_t old) {
  if (old == 0 || old > records_ || count_ == UINT32_MAX) return WinError::InvalidData;
  ++count_;
  inPlace_ = inPlace_ && old == count_;
  if (inPlace_) unchanged_ = count_;
  pendingOrder_.push_back(old);
  pendingNumbers_.push_back({old, count_});
  if (pendingOrder_.size() >= kPending) {
    if (const WinError error = WriteOrder(); Failed(error)) return error;
  }
  return pendingNumbers_.size() >= kPending ? WriteNumbers() : WinError::None;
}

WinError SpilledOrder::Finish() {
  if (const WinError error = WriteOrder(); Failed(error)) return error;
  return WriteNumbers();
}

WinError SpilledOrder::WriteOrder() {
  std::string bytes(pendingOrder_.size() * kNumberSize, '\0');
  for (size_t index = 0; index < pendingOrder_.size(); ++index)
    Store(bytes.data() + index * kNumberSize, pendingOrder_[index]);
  pendingOrder_.clear();
  return order_.Write(bytes);
}

// By pages in the order of the old numbers, so that records that keep their order cost one write
// for a page of them, and those scattered over the file no more than one for each.
WinError SpilledOrder::WriteNumbers() {
  std::ranges::sort(pendingNumbers_, {}, &Placed::old);
  std::string page;
  for (size_t next = 0; next < pendingNumbers_.size();) {
    const uint64_t index = pendingNumbers_[next].old / kPageNumbers;
    const uint64_t at = index * kPageNumbers * kNumberSize;
    if (const WinError error = numbers_.ReadAt(at, kPageNumbers * kNumberSize, page);
        Failed(error)) {
      return error;
    }
    for (; next < pendingNumbers_.size() && pendingNumbers_[next].old / kPageNumbers == index;
         ++next) {
      const size_t offset = (pendingNumbers_[next].old % kPageNumbers) * kNumberSize;
      if (page.size() < offset + kNumberSize) page.resize(offset + kNumberSize, '\0');
      Store(page.data() + offset, pendingNumbers_[next].place);
    }
    if (const WinError error = numbers_.WriteAt(at, page); Failed(error)) return error;
  }
  pendingNumbers_.clear();
  pageIndex_ = UINT64_MAX;
  return WinError::None;
}

WinError SpilledOrder::Walk(uint32_t first, const Take& take) const {
  std::string bytes;
  std::vector<uint32_t> numbers;
  for (uint64_t place = first; place < count_; place += numbers.size()) {
    const size_t count = std::min<uint64_t>(count_ - place, kPending);
    if (const WinError error = order_.ReadAt(place * kNumberSize, count * kNumberSize, bytes);
        Failed(error)) {
      return error;
    }
    if (bytes.size() != count * kNumberSize) return WinError::EndOfFile;
    Decode(bytes, numbers);
    if (const WinError error = take(numbers); Failed(error)) return error;
  }
  return WinError::None;
}

uint32_t SpilledOrder::NewNumber(uint32_t old) {
  if (old == 0 || old > records_) return 0;
  const uint64_t index = old / kPageNumbers;
  if (index != pageIndex_) {
    std::string bytes;
    if (Failed(numbers_.ReadAt(index * kPageNumbers * kNumberSize, kPageNumbers * kNumberSize,
                               bytes))) {
      return 0;
    }
    Decode(bytes, page_);
    pageIndex_ = index;
  }
  const size_t offset = old % kPageNumbers;
  return offset < page_.size() ? page_[offset] : 0;
}

}  // namespace kiv

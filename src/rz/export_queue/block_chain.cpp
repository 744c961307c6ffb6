/*
 * Writes records one after another into the newest block of shared memory and, when it is full,
 * links it to a new one by a last record that holds the new name. Blocks leave from the old end,
 * once the bridge is done with them or has stopped running.
 */
#include "rz/export_queue/block_chain.h"

#include <algorithm>

namespace kiv {
namespace {

// Counts in letters, the first being the least significant.
const std::string& Next_Block_Name() {
  // "FEDCBA" is advanced before use, so the first answer is "GEDCBA"; after "ZEDCBA" comes
  // "AFDCBA".
  static std::string name = "FEDCBA";
  for (char& letter : name) {
    const bool carries = letter == 'Z';
    letter = carries ? 'A' : static_cast<char>(letter + 1);
    if (!carries) break;
  }
  return name;
}

// Every process counts from the same name, so those in use are passed over.
std::optional<std::string> XL_Create_Map(SharedMemory& block) {
  while (true) {
    const std::string& name = Next_Block_Name();
    const WinError error = block.Create(name, kXlBlockSize);
    if (!Failed(error)) return name;
    if (error != WinError::AlreadyExists) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> BlockChain::Begin() { return XL_Create_Map(blocks_.emplace_back()); }

bool BlockChain::Send(const XL_QUEUE_RECORD& record) {
  if (position_ + record.Size() > kXlBlockSize - kXlBlockReserve) {
    ReleaseFinishedBlocks();
    SharedMemory next;
    const auto name = XL_Create_Map(next);
    if (!name) return false;
    // The link goes into the old block, in the space kXlBlockReserve holds back, so it must be
    // published before the new block becomes blocks_.back().
    Publish({.code = XL_CMD_NEXT_MAP, .payload = *name});
    blocks_.push_back(std::move(next));
    position_ = 0;
  }
  Publish(record);
  return true;
}

void BlockChain::Publish(const XL_QUEUE_RECORD& record) {
  Publish_Record(blocks_.back().Bytes().subspan(position_), record, ++sequence_);
  position_ += record.Size();
}

void BlockChain::ReleaseFinishedBlocks() {
  const bool abandoned = !BridgeIsRunning();
  // Until Seal, the newest block stays even if its records are read, because Send writes there
  // next.
  const size_t beingWritten = sealed_ ? 0 : 1;
  while (blocks_.size() > beingWritten &&
         (abandoned || Block_Progress(blocks_.front().Bytes()) == kXlBlockDone)) {
    blocks_.pop_front();
  }
}

int64_t BlockChain::Progress() const {
  return blocks_.empty() ? 0 : Block_Progress(blocks_.front().Bytes());
}

bool BlockChain::IsHeldByBridge() const {
  return std::ranges::all_of(blocks_, &SharedMemory::HasOtherUsers);
}

}  // namespace kiv

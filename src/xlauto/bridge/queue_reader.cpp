/*
 * Walks through the records of one shared block, waiting for each to be published and answering it
 * in place.
 */
#include "xlauto/bridge/queue_reader.h"

#include "platform/end_signals.h"

namespace kiv::xlauto {
namespace {

constexpr size_t kLongestBlockName = 119;

}  // namespace

WinError QueueReader::Open(std::string_view name) {
  position_ = 0;
  const WinError error = block_.Open(name.substr(0, kLongestBlockName));
  // A block of another size is closed again and refused.
  if (Failed(error) || block_.Bytes().size() == kXlBlockSize) return error;
  block_.Close();
  return WinError::InvalidData;
}

std::optional<XL_QUEUE_RECORD> QueueReader::Await(Patience patience) {
  for (unsigned polls = 0; !Is_Published(Place()); ++polls) {
    if (polls == patience.polls || Wait_For_End_Signal(patience.pollInterval)) return std::nullopt;
  }
  return Decode_Record(Place());
}

void QueueReader::Acknowledge(const XL_QUEUE_RECORD& record, int16_t status) {
  // The status is stored before the count rises and while Place() is still this record.
  Store_Status(Place(), status);
  // Counting unsigned avoids signed overflow.
  const auto progress = static_cast<uint32_t>(Block_Progress(block_.Bytes()));
  Set_Block_Progress(block_.Bytes(), static_cast<int32_t>(progress + 1));
  position_ += record.Size();
}

}  // namespace kiv::xlauto

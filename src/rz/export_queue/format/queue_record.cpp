/*
 * Lays queue records into shared memory at fixed offsets and reads them back. The writer stores a
 * record's fields first and its sequence number last; a reader waits for Is_Published before it
 * calls Decode_Record. Two words serve twice: the item's place later takes the reader's status,
 * and the sequence word of a block's first record becomes the block's progress counter.
 */
#include "rz/export_queue/format/queue_record.h"

#include <atomic>

#include "platform/bytes.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr size_t kSizeAt = 0;
constexpr size_t kCodeAt = 4;
constexpr size_t kSequenceAt = 8;
constexpr size_t kItemOrStatusAt = 12;
constexpr size_t kValueAt = 16;
constexpr size_t kSingleCellAt = 20;
constexpr size_t kRowAt = 24;
constexpr size_t kColumnAt = 28;
constexpr size_t kAddressAt = 40;
constexpr size_t kPayloadAt = 60;

constexpr size_t kAddressSize = kPayloadAt - kAddressAt;
// The fixed part plus the payload's terminating zero, 61 bytes; a payload of 4 bytes makes a
// record of 65.
constexpr size_t kSmallestRecord = kPayloadAt + 1;

std::atomic_ref<int32_t> Progress_Word(std::span<char> block) {
  // An atomic_ref needs an aligned word, which holds for a block's first record. Later records may
  // begin at odd addresses, so their sequence goes through Store and Load with fences instead.
  return std::atomic_ref(*static_cast<int32_t*>(static_cast<void*>(&block[kSequenceAt])));
}

}  // namespace

size_t XL_QUEUE_RECORD::Size() const { return kSmallestRecord + payload.size(); }

bool XL_QUEUE_RECORD::IsFormat() const {
  return code == XL_CMD_CELL_FORMAT || code == XL_CMD_ROW_FORMAT || code == XL_CMD_COLUMN_FORMAT ||
         code == XL_CMD_SHEET_PROPS;
}

std::string_view XL_QUEUE_RECORD::Text() const { return Until_Nul(payload); }

XlColours XL_QUEUE_RECORD::Colours() const {
  ByteReader reader(payload);
  // Members in braces are initialised from left to right, so the text colour is read from the
  // first four bytes. A payload that is too short leaves both colours unchanged.
  const XlColours colours{.text = reader.I32(), .background = reader.I32()};
  return reader.Ok() ? colours : XlColours{};
}

void Publish_Record(std::span<char> place, const XL_QUEUE_RECORD& record, int32_t sequence) {
  Store(&place[kSizeAt], static_cast<int32_t>(record.Size()));
  Store(&place[kCodeAt], record.code);
  Store(&place[kItemOrStatusAt], record.item);
  Store(&place[kValueAt], record.value);
  Store(&place[kSingleCellAt], int32_t{record.singleCell});
  Store(&place[kRowAt], record.row);
  Store(&place[kColumnAt], record.column);
  // copy() adds no terminator: the zero after the address, like the one after the payload, is
  // there because the place was zero beforehand. An address beyond 19 characters is cut.
  record.address.copy(&place[kAddressAt], kAddressSize - 1);
  record.payload.copy(&place[kPayloadAt], record.payload.size());
  // Keeps the fields above from becoming visible after the sequence number. Zero means "not
  // published", so the sequence must be another number.
  std::atomic_thread_fence(std::memory_order_release);
  Store(&place[kSequenceAt], sequence);
}

bool Is_Published(std::span<const char> place) {
  // No record can begin this near the end: let Decode_Record refuse it.
  if (place.size() < kSmallestRecord) return true;
  const bool published = Load<int32_t>(&place[kSequenceAt]) != 0;
  // Pairs with the release fence in Publish_Record: whoever has seen the sequence number also sees
  // the fields.
  std::atomic_thread_fence(std::memory_order_acquire);
  return published;
}

std::optional<XL_QUEUE_RECORD> Decode_Record(std::span<const char> place) {
  ByteReader reader({place.data(), place.size()});
  const size_t size = reader.Seek(kSizeAt).U32();
  // The size comes from shared memory, so it is limited to 61 to 2104 before use. Below 61 the
  // subtraction for the payload's length would wrap around.
  if (size < kSmallestRecord || size > kSmallestRecord + kXlLongestPayload) return std::nullopt;
  const XL_QUEUE_RECORD record{
      .code = reader.Seek(kCodeAt).Read<XlCommand>(),
      .item = reader.Seek(kItemOrStatusAt).Read<XlItem>(),
      .value = reader.Seek(kValueAt).I32(),
      .singleCell = reader.Seek(kSingleCellAt).I32() == 1,
      .row = reader.Seek(kRowAt).I32(),
      .column = reader.Seek(kColumnAt).I32(),
      .address = reader.Seek(kAddressAt).PaddedText(kAddressSize),
      .payload = reader.Bytes(size - kSmallestRecord),
  };
  // The payload is read without a seek, straight after the address field, and this takes the byte
  // that follows it. An address that fills all 20 bytes has no terminator.
  const bool terminated = reader.U8() == 0 && record.address.size() < kAddressSize;
  if (!reader.Ok() || !terminated) return std::nullopt;
  return record;
}

// Overwrites the record's item, so the record has to be decoded first.
void Store_Status(std::span<char> place, int32_t status) { Store(&place[kItemOrStatusAt], status); }

int32_t Block_Progress(std::span<char> block) { return Progress_Word(block).load(); }

void Set_Block_Progress(std::span<char> block, int32_t progress) {
  Progress_Word(block).store(progress, std::memory_order_release);
}

}  // namespace kiv

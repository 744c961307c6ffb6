// What published tables say to each other. docs/table-events.md has the bytes.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/memory/mem_record.h"

namespace kiv {

// A node's four characters, the first in the low byte.
using TableNode = uint32_t;

// "ME00": the program itself, as a subscriber of its own tables.
inline constexpr TableNode kOwnSubscriber = 'M' | 'E' << 8 | '0' << 16 | '0' << 24;

enum class TableEventKind : char {
  Update = 'a',
  Delete = 'b',
  Copy = 'c',
  MasterLost = 'd',
  Unsubscribe = 'e',
  Wanted = 'f',
  Identity = 'g',
  Ids = 'h',
  Insert = 'i',
  LastWanted = 'k',
  LastIds = 'l',
  Control = 'm',
  SyncQuery = 'q',
  RequestAll = 'r',
  Subscribe = 's',
  End = 'z',
};

struct TableEvent {
  static constexpr size_t kHeadSize = 19;
  // Bit of `flags`. Without it the data is only what the record's CRC covers.
  static constexpr uint16_t kWholeRecord = 0x0001;
  // The high byte of `flags` is the program's mark. This one excuses the delete of a missing
  // record.
  static constexpr uint16_t kMarkMask = 0xFF00;
  static constexpr uint16_t kOptionalMark = 'O' << 8;

  TableEventKind kind{};
  uint16_t table = 0;
  uint16_t count = 0;
  uint16_t flags = 0;
  uint32_t number = 0;
  RecordId id = 0;
  std::string data{};

  std::string Bytes() const;
  // From the letter on, which is taken in lower case. Nothing when the head is cut short.
  static std::optional<TableEvent> From(std::string_view bytes);

  // The same event with no more data than this.
  TableEvent CutTo(size_t length) const;
};

// The interest in the records that have one value of an alias key.
struct KeyInterest {
  static constexpr size_t kTagSize = 10;

  char kind = 0;      // KeySubscription::kNamedSubscriber when the program gave a tag
  std::string tag{};  // opaque
  uint16_t key = 0;
  std::string value{};

  auto operator<=>(const KeyInterest&) const = default;
};

// The data of a Subscribe or Unsubscribe event for one key value.
struct SubscriptionRequest {
  KeyInterest interest;
  TableNode node = 0;
  uint32_t keyNameCrc = 0;

  std::string Bytes() const;
  static std::optional<SubscriptionRequest> From(std::string_view data);
  static bool IsForWholeTable(std::string_view data) { return data.empty() || data.front() == 0; }
};

}  // namespace kiv

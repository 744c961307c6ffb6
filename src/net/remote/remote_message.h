// What programs say to each other about remote files. docs/remote-files.md has the bytes.
//
// Every From answers nothing for bytes that are cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/node_code.h"
#include "qz/program/numbers.h"

namespace kiv {

enum class RemoteCode : uint16_t {
  Open = 1,
  Page = 3,
  Close = 5,
  LastRequest = 16,
  OpenReply = 17,
  PageReply = 19,
  Rewritten = 25,
  Deleted = 26,
  Failure = 30,
};

// How a key, or a field of a filter, must compare with a value. A peer may send any other number.
enum class Comparison : uint32_t {
  None = 0,
  Equal = '=',
  NotEqual = '#',
  Less = '<',
  Greater = '>',
  AtMost = '{',
  AtLeast = '}',
};

// `order` is below, at or above 0.
bool Satisfies(int order, Comparison comparison);

// Which records a page request is for, apart from what its data says.
struct RemoteSelection {
  // Bits of `options`.
  static constexpr uint32_t kEmptyFirst = 0x1;  // the requester's own memory file
  static constexpr uint32_t kSendAgain = 0x2;
  static constexpr uint32_t kByKey = 0x4;
  static constexpr uint32_t kSecondBound = 0x8;

  FileNumber keyFile = 0;
  ViewNumber key = 0;
  uint16_t keyLength = 0;
  Comparison start{};
  Comparison bound{};
  uint32_t options = 0;

  bool Has(uint32_t option) const { return (options & option) != 0; }
};

// Whose request a message belongs to. The numbers are the requester's.
struct RemoteAddress {
  NodeCode branch = 0;  // the node that passed the request to the server
  FileNumber file = 0;
  uint16_t sharedCode = 0;
  NodeCode user = 0;
  ViewNumber view = 0;

  auto operator<=>(const RemoteAddress&) const = default;
};

struct RemoteFileMessage {
  static constexpr uint16_t kProtocolMark = 112;
  static constexpr size_t kLongestData = 3802;

  RemoteCode code{};
  RemoteAddress address;
  uint32_t openCounter = 0;
  uint16_t result = 0;  // a request has the protocol mark here
  RemoteSelection selection{};
  std::string data{};

  bool IsRequest() const { return code <= RemoteCode::LastRequest; }

  // With its three digits.
  std::string Body() const;
  // As the dispatcher hands it over, without them.
  static std::optional<RemoteFileMessage> From(std::string_view received);
};

// A received message that From accepts, as this node passes it on or refuses it. All else stays.
std::string Forwarded_Body(std::string_view received, bool isFailureNotice);
std::string Failure_Notice_Body(std::string_view received);

// The data of an open or a close.
struct RemoteOpenData {
  std::string groupValue{};  // the key value of a group
  std::string names{};       // separated by ';'
  std::string groupName{};

  std::string Bytes() const;
  static std::optional<RemoteOpenData> From(std::string_view data);
};

struct RemotePageData {
  std::string groupValue{};
  uint32_t first = 0;  // from 1, among the records that pass
  uint16_t count = 0;
  std::string filter{};
  std::string startValue{};
  std::string boundValue{};
  std::string groupName{};

  std::string Bytes() const;
  static std::optional<RemotePageData> From(std::string_view data);
};

// The data of a page reply or a record event.
struct RemoteRecordBlock {
  static constexpr size_t kRoomForRecords = 3784;

  // Bits of `flags`.
  static constexpr uint16_t kEndOfFile = 0x1;
  static constexpr uint16_t kEndOfRequest = 0x2;  // or of one of its names
  static constexpr uint16_t kPartial = 0x4;
  static constexpr uint16_t kFileMissing = 0x8;

  struct Record {
    uint32_t number = 0;
    std::string bytes;
  };

  uint32_t total = 0;
  uint32_t first = 0;
  uint16_t recordLength = 0;
  uint16_t flags = 0;
  std::vector<Record> records{};

  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  size_t Capacity() const { return kRoomForRecords / (sizeof(uint32_t) + recordLength); }
  std::string FlagWords() const;

  std::string Bytes() const;
  static std::optional<RemoteRecordBlock> From(std::string_view data);
};

}  // namespace kiv

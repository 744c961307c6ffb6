// What the server remembers of one requester's view between its messages.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/record_file.h"
#include "net/remote/remote_message.h"

namespace kiv {

struct ServedRequest {
  RemoteAddress address;
  uint32_t openCounter = 0;
  bool loopback = false;

  RecordFile* file = nullptr;
  ViewNumber view = 0;  // or group, by its number here
  std::string groupValue{};
  std::string groupName{};

  // The files to serve one after another in the place of the declared one.
  std::vector<std::string> names{};
  size_t currentName = 0;
  bool startsNextName = false;

  std::optional<uint32_t> total{};
  uint32_t lastSent = 0;  // the ordinal, among the records that pass the filter
  bool exhausted = false;
  bool lastReplyWasPartial = false;
  std::optional<RecordPosition> nextPosition{};  // of the first record not yet looked at
  std::unordered_set<uint32_t> sentNumbers{};
};

// A reply or an event, with result 0 unless a read failed. The block may be null.
void RF_Send_Response(const ServedRequest& request, RemoteCode code, const RemoteRecordBlock* block,
                      uint16_t result = 0);

}  // namespace kiv

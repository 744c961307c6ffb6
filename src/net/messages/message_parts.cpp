#include "net/messages/message_parts.h"

#include <fmt/format.h>

#include "platform/bytes.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr char kEndMark = ']';
constexpr size_t kTrailerSize = 3;
constexpr int kNumberLimit = 1000;

}  // namespace

std::optional<int> Message_Number(std::string_view body) {
  if (body.size() < kMessageNumberSize) return std::nullopt;
  int number = 0;
  for (const char digit : body.substr(0, kMessageNumberSize)) {
    if (!Is_Digit(digit)) return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

size_t Begin_Part(std::string& body, int number) {
  const size_t start = body.size();
  fmt::format_to(std::back_inserter(body), "{:03}", number % kNumberLimit);
  return start;
}

void End_Part(std::string& body, size_t start) {
  const auto length = static_cast<uint16_t>(body.size() - start);
  body += ByteWriter().Write(kEndMark).U16(length).View();
}

std::vector<MessagePart> Split_Parts(int firstNumber, std::string_view rest) {
  std::vector<MessagePart> parts;
  while (rest.size() >= kTrailerSize && rest[rest.size() - kTrailerSize] == kEndMark) {
    const size_t length = Load<uint16_t>(&rest[rest.size() - sizeof(uint16_t)]);
    const std::string_view before = rest.substr(0, rest.size() - kTrailerSize);
    if (length == kMessageNumberSize + before.size()) {
      rest = before;
      break;
    }
    if (length > before.size()) break;
    const std::string_view part = before.substr(before.size() - length);
    const std::optional<int> number = Message_Number(part);
    if (!number) break;
    parts.push_back({*number, part.substr(kMessageNumberSize)});
    rest = before.substr(0, before.size() - length);
  }
  parts.push_back({firstNumber, rest});
  return parts;
}

}  // namespace kiv

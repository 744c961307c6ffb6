// The message file "werrors.drv": the action and the texts of each error (docs/errors.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qz/base/language.h"
#include "qz/interpreter/errors.h"

namespace kiv {

class MessageFile {
 public:
  MessageFile() = default;
  // What is cut short or points outside the file is absent.
  explicit MessageFile(std::string bytes);

  // Where the search for the number's action starts; none for a number outside every range.
  std::optional<size_t> FirstGroup(uint16_t number) const;
  ErrorAction Action(uint16_t number, size_t firstGroup) const;
  const std::vector<ActionOverride>& Overrides() const { return overrides_; }

  // Only the first `maxLength` bytes of the three texts count.
  std::optional<std::string_view> Text(uint16_t number, Language language, size_t maxLength) const;

 private:
  struct Span {
    uint16_t lowest;
    uint16_t highest;
    uint16_t value;  // of a range, its first group; of a group, its action

    bool Holds(uint16_t number) const { return number >= lowest && number <= highest; }
  };

  std::string bytes_;
  std::vector<Span> ranges_;
  std::vector<Span> groups_;
  std::vector<ActionOverride> overrides_;
  std::unordered_map<uint16_t, uint32_t> textOffsets_;
};

}  // namespace kiv

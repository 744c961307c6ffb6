// The lists and maps that programs keep in memory. Interpreter thread only, except where said.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qz/values/value_type.h"

namespace kiv {

using IterationHandle = uint32_t;

enum class ListKind { List, Map };

// The last two sort a list, for good, when all its values have one type. A map they walk forward.
enum class IterationOrder { Forward, Reverse, Ascending, Descending };

// Programs see these numbers.
enum class SetOutcome { NotAMap = 0, Added = 1, Replaced = 2 };

// It points into the collection, until that changes. An element of a list is its own index.
struct ListEntry {
  std::string_view index;
  std::string_view value;
};

// Positions count from 1, and 0 is the last. A map is ordered by the bytes of its keys, of which
// final zero bytes are no part.
class C_List {
 public:
  virtual ~C_List() = default;

  // A list takes the value before that position, or at its end for 0 or one past it. A map takes it
  // as both key and value, unless it has the key.
  virtual bool Add(uint16_t position, std::string_view bytes, ValueType type) = 0;
  virtual std::optional<std::string> Take(uint16_t position) = 0;
  virtual std::optional<ListEntry> EntryAt(uint16_t position) = 0;
  // Also ends all iterations.
  virtual void Clear() = 0;

  // In a list these match every element that begins with the bytes; in a map, the key.
  virtual bool Contains(std::string_view bytes) const = 0;
  virtual bool RemoveElement(std::string_view bytes) = 0;

  virtual SetOutcome SetElement(std::string_view /*key*/, std::string_view /*value*/) {
    return SetOutcome::NotAMap;
  }
  // Any thread may call.
  virtual std::optional<std::string> ElementValue(std::string_view /*key*/) const {
    return std::nullopt;
  }

  // Puts the handle's iterator before the first element; false when there is none. An iteration
  // whose element is removed goes on with the one that followed it.
  virtual bool StartIteration(IterationHandle handle, IterationOrder order) = 0;
  virtual bool Next(IterationHandle handle) = 0;
  virtual std::optional<ListEntry> Current(IterationHandle handle) const = 0;
};

std::unique_ptr<C_List> Make_Collection(ListKind kind);

}  // namespace kiv

// Who wants which records of a published table.
#pragma once

#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "db/memory/key_value.h"
#include "db/tables/table_event.h"

namespace kiv {

using TableNodes = std::vector<TableNode>;

class Subscribers {
 public:
  static constexpr size_t kMostCollected = 1024;

  explicit Subscribers(std::span<const KeyDef> aliasKeys);

  // The alias key with that number, or null. The operations below ignore any other.
  const KeyDef* FindSubscriptionKey(uint16_t key) const;

  void AddTableSubscriber(TableNode node);
  void RemoveTableSubscriber(TableNode node);
  void AddKeySubscriber(uint16_t key, std::string_view value, TableNode node);
  void RemoveKeySubscriber(uint16_t key, std::string_view value, TableNode node);
  bool HasKeySubscriber(uint16_t key, std::string_view value) const;
  // Whether anybody wants the record by another alias key than this one.
  bool WantedByOtherKey(uint16_t key, std::string_view record) const;
  void Clear();

  // Those of the whole table, newest first, then those of the record's key values; each once.
  TableNodes CollectRecordSubscribers(std::string_view record) const;

 private:
  struct KeyMap {
    const KeyDef* key;
    std::map<KeyValue, TableNodes> nodes{};

    std::span<const TableNode> Of(std::string_view value) const;
  };

  TableNodes wholeTable_;
  std::map<uint16_t, KeyMap> byKey_;
};

}  // namespace kiv

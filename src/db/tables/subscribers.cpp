#include "db/tables/subscribers.h"

#include <algorithm>

#include "db/record_view.h"

namespace kiv {
namespace {

bool Holds(const TableNodes& nodes, TableNode node) {
  return std::ranges::find(nodes, node) != nodes.end();
}

}  // namespace

std::span<const TableNode> Subscribers::KeyMap::Of(std::string_view value) const {
  const auto found = nodes.find(Make_Key_Value(*key, value));
  return found != nodes.end() ? found->second : std::span<const TableNode>();
}

Subscribers::Subscribers(std::span<const KeyDef> aliasKeys) {
  for (const KeyDef& key : aliasKeys) byKey_.emplace(key.number, KeyMap{&key});
}

const KeyDef* Subscribers::FindSubscriptionKey(uint16_t key) const {
  const auto map = byKey_.find(key);
  return map != byKey_.end() ? map->second.key : nullptr;
}

void Subscribers::AddTableSubscriber(TableNode node) {
  if (!Holds(wholeTable_, node)) wholeTable_.insert(wholeTable_.begin(), node);
}

void Subscribers::RemoveTableSubscriber(TableNode node) { std::erase(wholeTable_, node); }

void Subscribers::AddKeySubscriber(uint16_t key, std::string_view value, TableNode node) {
  const KeyDef* def = FindSubscriptionKey(key);
  if (def == nullptr) return;
  TableNodes& nodes = byKey_.at(key).nodes[Make_Key_Value(*def, value)];
  if (!Holds(nodes, node)) nodes.push_back(node);
}

void Subscribers::RemoveKeySubscriber(uint16_t key, std::string_view value, TableNode node) {
  const KeyDef* def = FindSubscriptionKey(key);
  if (def == nullptr) return;
  auto& values = byKey_.at(key).nodes;
  const auto found = values.find(Make_Key_Value(*def, value));
  if (found == values.end()) return;
  std::erase(found->second, node);
  if (found->second.empty()) values.erase(found);
}

bool Subscribers::HasKeySubscriber(uint16_t key, std::string_view value) const {
  return byKey_.contains(key) && !byKey_.at(key).Of(value).empty();
}

bool Subscribers::WantedByOtherKey(uint16_t key, std::string_view record) const {
  return std::ranges::any_of(byKey_, [&](const auto& entry) {
    const auto& [number, map] = entry;
    return number != key && !map.Of(Key_Value_Of(*map.key, record)).empty();
  });
}

void Subscribers::Clear() {
  wholeTable_.clear();
  for (auto& [number, map] : byKey_) map.nodes.clear();
}

TableNodes Subscribers::CollectRecordSubscribers(std::string_view record) const {
  TableNodes nodes = wholeTable_;
  for (const auto& [number, map] : byKey_) {
    for (const TableNode node : map.Of(Key_Value_Of(*map.key, record))) {
      if (!Holds(nodes, node)) nodes.push_back(node);
    }
  }
  nodes.resize(std::min(nodes.size(), kMostCollected));
  return nodes;
}

}  // namespace kiv

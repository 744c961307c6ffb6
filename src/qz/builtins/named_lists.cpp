#include "qz/builtins/named_lists.h"

#include <map>
#include <mutex>

namespace kiv {
namespace {

constexpr size_t kMaxSharedValueLength = 200;

struct ListRegistry {
  // Held to change the names, and by other threads for as long as they use a list.
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<C_List>, std::less<>> names;
  std::map<IterationHandle, WalkedList> iterations;
} registry;

void Forget_List_Iterations(const C_List* list) {
  std::erase_if(registry.iterations,
                [list](const auto& entry) { return entry.second.list == list; });
}

}  // namespace

C_List* Find_List(std::string_view name) {
  const auto entry = registry.names.find(name);
  return entry == registry.names.end() ? nullptr : entry->second.get();
}

C_List& Find_Or_Create_List(std::string_view name, ListKind kind) {
  if (C_List* list = Find_List(name)) return *list;
  const std::lock_guard lock(registry.mutex);
  return *registry.names.emplace(name, Make_Collection(kind)).first->second;
}

bool Reset_List(std::string_view name) {
  C_List* list = Find_List(name);
  if (list != nullptr) list->Clear();
  return list != nullptr;
}

bool Delete_List(std::string_view name) {
  const auto entry = registry.names.find(name);
  if (entry == registry.names.end()) return false;
  Forget_List_Iterations(entry->second.get());
  const std::lock_guard lock(registry.mutex);
  registry.names.erase(entry);
  return true;
}

void Destroy_All_Lists() {
  registry.iterations.clear();
  const std::lock_guard lock(registry.mutex);
  registry.names.clear();
}

bool List_Contains(std::string_view name, std::string_view bytes) {
  const C_List* list = Find_List(name);
  return list != nullptr && list->Contains(bytes);
}

std::optional<std::string> List_Get_Value(std::string_view name, std::string_view key) {
  const std::lock_guard lock(registry.mutex);
  const C_List* list = Find_List(name);
  const std::optional<std::string> value = list != nullptr ? list->ElementValue(key) : std::nullopt;
  return value ? std::optional(value->substr(0, kMaxSharedValueLength)) : std::nullopt;
}

bool Start_Iteration(IterationHandle handle, std::string_view name, IterationOrder order) {
  const auto entry = registry.names.find(name);
  if (entry == registry.names.end()) return false;
  registry.iterations.erase(handle);
  if (!entry->second->StartIteration(handle, order)) return false;
  registry.iterations[handle] = {entry->first, entry->second.get()};
  return true;
}

WalkedList List_Of_Iteration(IterationHandle handle) {
  const auto entry = registry.iterations.find(handle);
  return entry == registry.iterations.end() ? WalkedList() : entry->second;
}

}  // namespace kiv

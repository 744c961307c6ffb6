/*
 * Keeps the table from storage kind to factory, from which a file's storage is made. Sequential
 * and keyed files are in it from the start, and other kinds are added by registration.
 */
#include "db/storage.h"

#include <map>

#include "db/keyed/keyed_storage.h"
#include "db/record_file.h"
#include "db/sequential/sequential_storage.h"

namespace kiv {
namespace {

std::map<StorageKind, StorageFactory>& Storage_Factories() {
  // Built on the first call, so registration does not depend on the order of static
  // initialization.
  static std::map<StorageKind, StorageFactory> factories = {
      {StorageKind::Sequential, Make_Sequential_Storage},
      {StorageKind::Keyed, [](RecordFile& file) { return std::make_unique<KeyedStorage>(file); }},
  };
  return factories;
}

}  // namespace

void Register_Storage_Kind(StorageKind kind, StorageFactory factory) {
  // Registering a kind again replaces its factory.
  Storage_Factories()[kind] = std::move(factory);
}

std::unique_ptr<Storage> Make_Storage(RecordFile& file) {
  const auto found = Storage_Factories().find(file.Kind());
  return found != Storage_Factories().end() ? found->second(file) : nullptr;
}

}  // namespace kiv

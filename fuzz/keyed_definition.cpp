// The definition and the field table that a keyed data file stores, and keys made under that
// definition.
#include <cstdint>
#include <cstdlib>

#include "db/isam/key_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::isam;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto fields = Decode_Field_Table(bytes); fields && Encode(*fields) != bytes)
    std::abort();

  const std::optional<Definition> definition = Decode_Definition(bytes);
  if (!definition) return 0;
  for (const Index& index : definition->indexes) {
    const std::string key = Key_Of_Record(index, bytes, 1);
    if (key < Bounding_Key(index, {}, Bound::Low).substr(0, key.size())) std::abort();
    if (Bounding_Key(index, bytes, Bound::High) < Bounding_Key(index, bytes, Bound::Low))
      std::abort();
  }
  return 0;
}

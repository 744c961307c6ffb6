// A record block's stored column layout. What it reads, written again, reads the same.
#include <cstdlib>

#include "kiv/controls/block/grid_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const std::optional<StoredLayout> read =
      Parse_Layout_Text({reinterpret_cast<const char*>(data), size});
  if (!read) return 0;
  const std::optional<StoredLayout> again = Parse_Layout_Text(Compose_Layout_Text(read->columns));
  if (!again || again->version != kLayoutVersion || again->columns != read->columns) std::abort();
  return 0;
}

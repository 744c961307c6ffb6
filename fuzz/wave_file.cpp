// Any bytes as a sound file.
#include "kiv/services/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::Parse_Wave({reinterpret_cast<const char*>(data), size});
  return 0;
}

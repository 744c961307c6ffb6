// Packs and unpacks archives while the program goes on (docs/archives.md). Jobs run one after the
// other, in the order in which they were started. Interpreter thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiv {

enum class PackingMode { Pack = 0, Unpack = 1, UnpackAndPrune = 2 };

struct PackingJob {
  PackingMode mode = PackingMode::Pack;
  std::string archive;  // ".zip" or ".cab" is added when it has another extension
  std::vector<std::string> names;
  bool isZip = false;
  // Called on the worker's thread; 0 is success.
  std::function<void(uint16_t result)> onDone;
};

// Names count from the directory that is current now. False, and no call follows, when no thread
// can be started.
bool Pack_Start(PackingJob job);

// Returns when every job has ended.
void Finish_Packing_Jobs();

}  // namespace kiv

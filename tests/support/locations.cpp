#include "support/locations.h"

#include <fstream>
#include <stdexcept>

namespace kiv::test {

fs::path Source_Directory() { return KIV_SOURCE_DIR; }
fs::path Build_Directory() { return KIV_BUILD_DIR; }
fs::path System_Directory() { return Build_Directory() / "bin"; }

std::vector<std::string> System_Files() {
  std::ifstream list(Build_Directory() / "generated/system_files.txt");
  if (!list) throw std::runtime_error("The build has not listed the system's files");
  std::vector<std::string> names;
  for (std::string name; std::getline(list, name);) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace kiv::test

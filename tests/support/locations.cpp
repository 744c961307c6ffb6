#include "support/locations.h"

namespace kiv::test {

fs::path Source_Directory() { return KIV_SOURCE_DIR; }
fs::path Build_Directory() { return KIV_BUILD_DIR; }
fs::path System_Directory() { return Build_Directory() / "bin"; }

}  // namespace kiv::test

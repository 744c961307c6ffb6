#include "support/locations.h"

namespace kiv::test {

fs::path Source_Directory() { return KIV_SOURCE_DIR; }
fs::path Build_Directory() { return KIV_BUILD_DIR; }
fs::path System_Directory() { return Build_Directory() / "bin"; }

void Copy_Program(std::string_view name, const fs::path& to) {
  const auto copy = [](const fs::path& from, const fs::path& copied) {
    // A link to the same file is no copy, and copy_file would refuse it.
    if (!fs::exists(fs::symlink_status(copied))) fs::copy_file(from, copied);
  };
  const fs::path program = System_Directory() / name;
  copy(program, to);
  if (fs::path body = fs::path(program) += ".so"; fs::exists(body))
    copy(body, fs::path(to) += ".so");
}

}  // namespace kiv::test

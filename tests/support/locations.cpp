/*
 * Answers from two folders that are fixed when the tests are compiled, and reads the list of
 * system files afresh on each call. Copy_Program takes programs from the build's bin folder.
 */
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

void Copy_Program(std::string_view name, const fs::path& to) {
  const auto copy = [](const fs::path& from, const fs::path& copied) {
    // A link to the same file is no copy, and copy_file would refuse it.
    if (!fs::exists(fs::symlink_status(copied))) fs::copy_file(from, copied);
  };
  const fs::path program = System_Directory() / name;
  copy(program, to);
  // `+=` adds to the file name without a separator, so bin/kivd looks for bin/kivd.so. It works on
  // a temporary, so `program` stays as it was.
  if (fs::path body = fs::path(program) += ".so"; fs::exists(body))
    copy(body, fs::path(to) += ".so");
}

}  // namespace kiv::test

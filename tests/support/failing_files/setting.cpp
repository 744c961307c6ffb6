#include <fmt/format.h>

#include <cstdlib>

#include "support/failing_files/failing_files.h"

namespace kiv::test {
namespace {

std::vector<std::string> Settings(std::string setting) {
  // The sanitizer's run-time would refuse to come after the library.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {fmt::format("LD_PRELOAD={}", KIV_FAILING_FILES_LIBRARY), std::move(setting),
          fmt::format("ASAN_OPTIONS={}{}verify_asan_link_order=0", sanitizer ? sanitizer : "",
                      sanitizer ? ":" : "")};
}

}  // namespace

std::vector<std::string> Unreadable_File(const fs::path& path) {
  return Settings(fmt::format("UNREADABLE_FILE={}", fs::absolute(path).string()));
}

std::vector<std::string> Uncreatable_Files(std::string_view text) {
  return Settings(fmt::format("UNCREATABLE_FILES={}", text));
}

std::vector<std::string> Unrenamable_Files(std::string_view text) {
  return Settings(fmt::format("UNRENAMABLE_FILES={}", text));
}

std::vector<std::string> Unsynced_Removals(std::string_view text) {
  return Settings(fmt::format("UNSYNCED_REMOVALS={}", text));
}

std::vector<std::string> Killed_After_Sync(std::string_view text) {
  return Settings(fmt::format("KILLED_AFTER_SYNC={}", text));
}

}  // namespace kiv::test

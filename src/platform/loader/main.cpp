// The first stage of a program whose body is the library KIV_PROGRAM_BODY beside it. The body
// needs dozens of libraries, and loading them takes milliseconds in which an end signal would kill
// the process by its default action; held from here on, it waits for the body's handler.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/end_signals.h"

namespace {

constexpr int kCannotLoad = 127;

// What the body defines in main's place.
using ProgramMain = int(int argc, char** argv);
constexpr char kEntryPoint[] = "Kiv_Program_Main";

}  // namespace

int main(int argc, char** argv) {
  kiv::Hold_End_Signals();
  std::error_code error;
  const std::filesystem::path body =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / KIV_PROGRAM_BODY;
  if (error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.message().c_str());
    return kCannotLoad;
  }
  void* library = dlopen(body.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* run =
      library == nullptr ? nullptr : reinterpret_cast<ProgramMain*>(dlsym(library, kEntryPoint));
  if (run == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
    return kCannotLoad;
  }
  return run(argc, argv);
}

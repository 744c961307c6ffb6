// The first stage of a program whose body is the library KIV_PROGRAM_BODY beside it. The body
// needs dozens of libraries, and loading them takes milliseconds in which an end signal would kill
// the process by its default action; held from here on, it waits for the body's handler.
#include <dlfcn.h>

#include <filesystem>

#include "platform/end_signals.h"
#include "platform/loader/body_failure.h"

namespace {

constexpr int kCannotLoad = 127;

// What the body defines in main's place.
using ProgramMain = int(int argc, char** argv);
constexpr char kEntryPoint[] = "Kiv_Program_Main";

// Filled in by the build once the body is linked; see body_seal.h.
[[gnu::used]] const char kBodySeal[] = "KIV-BODY-CRC32=????????";

}  // namespace

int main(int argc, char** argv) {
  kiv::Hold_End_Signals();
  std::error_code error;
  const std::filesystem::path body =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / KIV_PROGRAM_BODY;
  if (error) {
    kiv::loader::Report_Body_Failure(argc, argv, KIV_PROGRAM_BODY, error.message());
    return kCannotLoad;
  }
  if (const std::string why = kiv::loader::Why_Body_Is_Not_Whole(body.c_str()); !why.empty()) {
    kiv::loader::Report_Body_Failure(argc, argv, KIV_PROGRAM_BODY, why);
    return kCannotLoad;
  }
  void* library = dlopen(body.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* run =
      library == nullptr ? nullptr : reinterpret_cast<ProgramMain*>(dlsym(library, kEntryPoint));
  if (run == nullptr) {
    kiv::loader::Report_Body_Failure(argc, argv, KIV_PROGRAM_BODY, dlerror());
    return kCannotLoad;
  }
  return run(argc, argv);
}

/*
 * Calls a procedure of a shared library by name, keeping the last library used so that repeated
 * calls need not load it.
 */
#include "qz/base/library_call.h"

#include "platform/shared_library.h"

namespace kiv {
namespace {

struct {
  std::string name;
  SharedLibrary library;
} cached;

}  // namespace

std::optional<int> Call_Library_Proc_Cached(const std::string& library,
                                            const std::string& procedure, void* argument) {
  SharedLibrary wanted = library == cached.name ? cached.library : SharedLibrary();
  if (!wanted.IsLoaded() && Failed(wanted.Load(library))) return std::nullopt;
  auto* entry = wanted.Find<int(void*)>(procedure);
  if (entry == nullptr) return std::nullopt;
  // Stored only once the procedure is found, so a failed lookup leaves the earlier library cached.
  cached = {library, wanted};
  return entry(argument);
}

}  // namespace kiv

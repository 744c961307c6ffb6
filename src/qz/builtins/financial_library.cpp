#include "qz/builtins/financial_library.h"

#include <utility>

#include "platform/shared_library.h"

namespace kiv {
namespace {

using Export = int32_t(uint16_t byteCount, double* values);

struct {
  bool tried = false;
  SharedLibrary library;
} financial;

}  // namespace

RuntimeError Call_Library_Function(std::string_view libraryPath, const std::string& name,
                                   uint16_t byteCount, double* values) {
  if (!std::exchange(financial.tried, true)) financial.library.Load(libraryPath);
  Export* function = financial.library.IsLoaded() ? financial.library.Find<Export>(name) : nullptr;
  if (function == nullptr) return RuntimeError::LibraryFunctionNotFound;
  function(byteCount, values);
  return RuntimeError::None;
}

void Release_Financial_Library() { financial.library = {}; }

}  // namespace kiv

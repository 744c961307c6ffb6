// The built library, called by name as a program calls it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "finlib/calling_form.h"
#include "platform/shared_library.h"
#include "support/locations.h"

namespace kiv::test {

inline fs::path Finlib_Path() { return System_Directory() / "finlib.so"; }

inline finlib::FinlibFunction Finlib_Export(const std::string& name) {
  static SharedLibrary library;
  // The static library is loaded by the first lookup and kept, so the pointers handed out stay
  // valid between calls.
  if (!library.IsLoaded()) library.Load(Finlib_Path().string());
  const auto function = library.Find<std::remove_pointer_t<finlib::FinlibFunction>>(name);
  if (function == nullptr) throw std::runtime_error("finlib.so does not export " + name);
  return function;
}

// The size goes over in bytes as 16 bits, so at most 8191 values fit (65528 bytes). The result is
// read from the first element, so the list must not be empty.
inline double Call_Finlib(const std::string& name, std::vector<double> values = {0}) {
  Finlib_Export(name)(static_cast<uint16_t>(values.size() * sizeof(double)), values.data());
  return values.front();
}

}  // namespace kiv::test

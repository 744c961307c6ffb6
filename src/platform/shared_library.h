// Libraries loaded by name at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace kiv {

// Copies share the library, which is unloaded with the last of them.
class SharedLibrary {
 public:
  // `name` is a program path; "x.dll" and "x" stand for "x.so". A name without a folder is looked
  // for beside the executable and then where the system keeps libraries. ModuleNotFound on failure.
  WinError Load(std::string_view name);

  bool IsLoaded() const { return handle_ != nullptr; }

  // Null unless the library itself defines the symbol: a name that a program supplies must not
  // reach the C library through it.
  template <typename Function>
  Function* Find(const std::string& symbol) const {
    return reinterpret_cast<Function*>(Address(symbol));
  }

 private:
  void* Address(const std::string& symbol) const;

  std::shared_ptr<void> handle_;
};

}  // namespace kiv

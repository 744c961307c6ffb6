#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiv::repgen {

// Thrown by any operation of the engine that cannot be done. Texts in the engine are UTF-8.
struct EngineError : std::runtime_error {
  using runtime_error::runtime_error;
};

// What the engine passed over without failing, each told once.
class CollectedErrors {
 public:
  void Add(std::string error) {
    if (std::ranges::find(errors_, error) == errors_.end()) errors_.push_back(std::move(error));
  }

  std::string Text() const {
    std::string text;
    for (const std::string& error : errors_) text += (text.empty() ? "" : "; ") + error;
    return text;
  }

 private:
  std::vector<std::string> errors_;
};

}  // namespace kiv::repgen

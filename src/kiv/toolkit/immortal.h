#pragma once

namespace kiv {

// The process's one T, which is never destroyed. A program can end from inside any handler, and
// widgets must not then be torn down by static destructors under the frames that use them.
template <typename T>
T& Immortal() {
  static T& instance = *new T;
  return instance;
}

}  // namespace kiv

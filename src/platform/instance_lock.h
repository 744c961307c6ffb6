// "Is it running?" A name exists while some process of this user holds it, and dies with that
// process however it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file.h"

namespace kiv {

// Where the holder of a name takes messages; see window_channel.h.
struct WindowAddress {
  uint32_t process = 0;
  uint32_t window = 0;

  bool operator==(const WindowAddress&) const = default;
};

// A name is a file in the run-time folder. The last holder to let it go removes it, and a holder
// that ended without letting go leaves one that the next Acquire() of any name sweeps.
class InstanceLock {
 public:
  enum class Outcome { First, AlreadyHeld, Failed };

  InstanceLock() = default;
  InstanceLock(InstanceLock&& other) noexcept = default;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock() { Release(); }

  // Holds the name, beside any other holders, until Release() or destruction.
  Outcome Acquire(std::string_view name);
  void Release();
  bool IsHeld() const { return file_.IsOpen(); }

  // The last holder to publish is the one that others find. A failure, as on a full disk, leaves
  // others to find what was there before: nothing, or an earlier address of this holder's.
  [[nodiscard]] WinError Publish(WindowAddress address) const;

 private:
  fs::path path_;
  File file_;
};

bool Instance_Exists(std::string_view name);

// Nothing when the name is not held; zeros when no holder has published yet.
std::optional<WindowAddress> Instance_Address(std::string_view name);

}  // namespace kiv

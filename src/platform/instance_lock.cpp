#include "platform/instance_lock.h"

#include "platform/bytes.h"
#include "platform/presence_lock.h"

namespace kiv {
namespace {

// The file is never removed: a process about to lock it would then hold a name that nobody sees.
fs::path Lock_Path(std::string_view name) {
  return Runtime_Directory() / (Hashed_File_Name(name) + ".lock");
}

}  // namespace

InstanceLock::Outcome InstanceLock::Acquire(std::string_view name) {
  if (Failed(file_.Open(Lock_Path(name), O_RDWR | O_CREAT, 0600))) return Outcome::Failed;
  const bool first = presence::Claim(file_);
  if (first) Publish({});
  if (!presence::Join(file_)) {
    Release();
    return Outcome::Failed;
  }
  return first ? Outcome::First : Outcome::AlreadyHeld;
}

void InstanceLock::Publish(WindowAddress address) const {
  file_.WriteAt(0, ByteWriter().U32(address.process).U32(address.window).View());
}

bool Instance_Exists(std::string_view name) { return Instance_Address(name).has_value(); }

std::optional<WindowAddress> Instance_Address(std::string_view name) {
  File file;
  if (Failed(file.Open(Lock_Path(name), O_RDWR)) || !presence::Has_Other_Users(file)) return {};
  std::string bytes;
  file.Read(sizeof(WindowAddress), bytes);
  ByteReader reader(bytes);
  return WindowAddress{.process = reader.U32(), .window = reader.U32()};
}

}  // namespace kiv

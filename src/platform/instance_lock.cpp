#include "platform/instance_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/bytes.h"
#include "platform/presence_lock.h"

namespace kiv {
namespace {

constexpr std::string_view kExtension = ".lock";
constexpr int kTurns = 100;
// A claim that lasts longer than this belongs to a holder that was stopped while it began.
constexpr int kClaimWaits = 1000;
constexpr std::chrono::microseconds kClaimWait{100};

fs::path Lock_Path(std::string_view name) {
  return Runtime_Directory() / (Hashed_File_Name(name) + std::string(kExtension));
}

// A file that was removed while it was being opened holds a name that nobody sees any more.
bool Is_Still_At(const File& file, const fs::path& path) {
  bool named = false;
  return !Failed(Still_Named(file.Get(), path, named, false)) && named;
}

// Only the sole user may remove the file, and only while it holds the claim: anyone who opened it
// meanwhile gets in after the removal, sees it gone and opens the new one.
void Remove_If_Sole_User(const File& file, const fs::path& path) {
  if (presence::Claim(file) && Is_Still_At(file, path)) unlink(path.c_str());
}

// The names of holders that ended without letting go.
void Sweep_Unheld_Names() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Runtime_Directory(), error)) {
    if (entry.path().extension() != kExtension) continue;
    File file;
    if (!Failed(file.Open(entry.path(), O_RDWR | O_NOFOLLOW)))
      Remove_If_Sole_User(file, entry.path());
  }
}

}  // namespace

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
  }
  return *this;
}

InstanceLock::Outcome InstanceLock::Acquire(std::string_view name) {
  Release();
  Sweep_Unheld_Names();
  path_ = Lock_Path(name);
  // Each turn means that another process removed the file meanwhile, as the last holder or as a
  // sweep; many in a row mean that something else is wrong.
  for (int turn = 0; turn < kTurns; ++turn) {
    if (Failed(file_.Open(path_, O_RDWR | O_CREAT | O_NOFOLLOW, 0600))) return Outcome::Failed;
    const bool first = presence::Claim(file_);
    // Zeros say that nobody has published yet, and so does the empty file that a failure leaves.
    if (first) static_cast<void>(Publish({}));
    if (!presence::Join(file_)) {
      file_.Close();
      return Outcome::Failed;
    }
    if (Is_Still_At(file_, path_)) return first ? Outcome::First : Outcome::AlreadyHeld;
    file_.Close();
  }
  return Outcome::Failed;
}

void InstanceLock::Release() {
  if (!file_.IsOpen()) return;
  Remove_If_Sole_User(file_, path_);
  file_.Close();
}

WinError InstanceLock::Publish(WindowAddress address) const {
  return file_.WriteAt(0, ByteWriter().U32(address.process).U32(address.window).View());
}

bool Instance_Exists(std::string_view name) { return Instance_Address(name).has_value(); }

// A claim alone says nothing: it may be a holder's first moment, the last holder leaving or a sweep
// of a name that nobody holds. What it turns into does, and it lasts only a few calls.
std::optional<WindowAddress> Instance_Address(std::string_view name) {
  const fs::path path = Lock_Path(name);
  short others = F_WRLCK;
  File file;
  for (int turn = 0; turn < kClaimWaits && others == F_WRLCK; ++turn) {
    if (turn > 0) std::this_thread::sleep_for(kClaimWait);
    if (Failed(file.Open(path, O_RDWR))) return {};
    others = presence::Others_Lock(file);
    // Those on a file that was removed meanwhile are on their way to the new one.
    if (others != F_WRLCK && !Is_Still_At(file, path)) others = F_WRLCK;
  }
  if (others == F_UNLCK) return {};
  std::string bytes;
  file.Read(sizeof(WindowAddress), bytes);
  ByteReader reader(bytes);
  return WindowAddress{.process = reader.U32(), .window = reader.U32()};
}

}  // namespace kiv

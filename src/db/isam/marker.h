// The ".idx" file of a pair: a few bytes of magic, and the locks through which the users of the
// pair know of each other. They are open-file-description locks, so they die with their process and
// also tell two handles of one process apart.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/file.h"

namespace kiv::isam {

class Marker {
 public:
  static std::optional<Marker> Open(const std::filesystem::path& path);
  static std::optional<Marker> OpenOrCreate(const std::filesystem::path& path);

  bool HasMagic() const;
  bool WriteMagic();
  bool WasDeleted() const;

  // Held for as long as the pair is open. False when somebody else's claim is in the way.
  bool ClaimShared();
  bool ClaimAlone();

  // Whoever wants a transaction stands next in line until it has one. The one that has it sees that
  // and commits, and cannot begin again without passing through the same place.
  bool StandInLine();
  void LeaveLine();
  bool SomebodyIsWaiting() const;

  // Waits until nobody else is creating the data file; held until the marker is closed.
  bool ClaimCreation();

 private:
  Marker(Descriptor file, bool writable) : file_(std::move(file)), writable_(writable) {}

  Descriptor file_;
  bool writable_;
};

}  // namespace kiv::isam

// Which files of a published list an installation lacks.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "qz/base/updates/file_list.h"

namespace kiv {

// The words of a list's header.
struct UpdateMode {
  bool pending = false;  // PENDIENTE: a whole version, for the launcher
  bool refresh = false;  // ACTUALIZA: changes, for the launcher
  bool direct = false;   // DIRECTO: installed at once
  bool noCrc = false;    // NO_CRC: a file that is there is good

  // 'T', 'U', 'R' or 0
  char Letter() const { return pending ? 'T' : refresh ? 'U' : direct ? 'R' : 0; }
  bool InstallsAtOnce() const { return direct && !pending && !refresh; }
};

struct UpdateList {
  UpdateMode mode;
  FileList files;
};

// Nothing when the list cannot be read, or has a name that would lead out of `base`.
std::optional<UpdateList> Read_Update_List(const std::string& path, const std::string& base);

struct UD_FILE {
  FileListEntry entry;
  bool hasOwnCrc = true;  // not so an index file that the list does not name
};

struct UpdateSet {
  std::vector<UD_FILE> missing;
  uint32_t foundInPlace = 0;  // in the destination, from an earlier check
};

UpdateSet Mta_Compare_List(const UpdateList& list, const std::string& base,
                           const std::string& destination, std::stop_token stop);

}  // namespace kiv

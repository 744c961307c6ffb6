// A file set as a whole: the pair of a data file and its marker.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/isam/code.h"
#include "db/isam/definition.h"
#include "qz/base/damaged_copies.h"

namespace kiv::isam {

struct Pair {
  std::filesystem::path data;
  std::filesystem::path index;
};

enum class Sharing {
  Shared,
  Unshared,  // nobody else may have the pair open
  Scratch,   // unshared and of no value after a crash: no journal, no syncing, no commits
};

// What a new data file holds besides its definition.
struct Description {
  FieldTable fields;
  std::string headerSetting;
  std::vector<std::string> resources;
};

// Creates an empty pair; the data file appears whole or not at all. A marker that was left without
// its data file is taken over. AlreadyExists when the data file is there, Missing when the marker
// cannot be written, LocksDoNotCross when a program of another machine is making it through a share
// that keeps their locks apart.
Code Create_Pair(const Pair& pair, const Definition& definition,
                 const Description& description = {}, Sharing sharing = Sharing::Shared);

// The rest answer Busy while any handle, here or in another process, has the pair open.

// What was found of a damaged data file, which is kept aside as it was found.
struct Damage {
  uint32_t readable = 0;         // the records that read whole, with their entries
  std::optional<uint32_t> held;  // how many the file holds, by its count and its entries
  KeptCopy copy;                 // the data file as it was found
  // Every record read whole, and only entries were lost: the rebuild made them anew, in a fresh
  // file, which replaced the damaged one once the copy was kept.
  bool entriesMadeAnew = false;
  uint32_t entries = 0;      // that the records should have
  uint32_t lostEntries = 0;  // of those, the entries that could not be read
};

// Derives all entries from the records under `definition`, which replaces the stored one, and
// writes the marker again. Serials stay. A failure changes nothing.
//
// The whole data file is checked first. Damaged pages, or fewer records than the file counts or
// than its entries name, make the answer DataDamaged: the pair is left as it is, since entries
// derived from what can be read would hide the rest, and the data file is kept aside as well.
// When every record reads whole and only pages of the entries (or others that hold no records)
// are damaged, the records go to a fresh file with new entries, which replaces the data file once
// it is kept aside. `damage`, when given, is set whenever the data file was kept aside.
Code Rebuild_Pair(const Pair& pair, const Definition& definition,
                  std::optional<Damage>* damage = nullptr);

// For a step that repairs nothing: looks the whole data file over without changing it, while
// others may use the pair. When it finds damage, it keeps the file aside, sets `damage` and answers
// DataDamaged; Ok when it finds none.
Code Examine_Pair(const Pair& pair, std::optional<Damage>& damage);

// Missing without a data file. A marker that is gone already is no failure.
Code Erase_Pair(const Pair& pair);

// Never replaces a file. When only the marker is missing, the data file moves and the answer is
// Missing.
Code Rename_Pair(const Pair& from, const Pair& to);

// `hook` is called now and then while the engine waits for another process or rebuilds a pair.
void Set_Idle_Hook(std::function<void()> hook);
bool Has_Idle_Hook();
void Run_Idle_Hook();

}  // namespace kiv::isam

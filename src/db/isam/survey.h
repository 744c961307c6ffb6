// A look over the whole of a data file that may be damaged: what of it can be read, and whether a
// rebuild can carry every record over. It changes nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "db/isam/database.h"
#include "db/isam/schema.h"

namespace kiv::isam {

struct Survey {
  enum class Verdict {
    Sound,
    // Every record reads whole, and all else that a fresh file needs, but some of the other pages,
    // those of the entries among them, cannot be read: the entries are to be made anew.
    OnlyEntriesLost,
    Damaged,  // records are lost
  };

  Verdict verdict = Verdict::Damaged;
  std::optional<Counters> counted;
  uint32_t whole = 0;            // records that read whole, their overflow pages included
  uint32_t withEntries = 0;      // of those, the records whose every entry reads back
  uint32_t entries = 0;          // that the records should have, under the stored definition
  uint32_t lostEntries = 0;      // of those, the entries that cannot be read
  std::optional<uint32_t> held;  // how many records the file holds, by its count and its entries
};

// Every statement runs on its own, outside any transaction of the caller's: a read that fails
// undoes the transaction it was made in. Nobody may write to the file meanwhile.
Survey Survey_Data_File(Database& database);

}  // namespace kiv::isam

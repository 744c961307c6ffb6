#include "db/isam/survey.h"

#include <algorithm>
#include <limits>
#include <string>

#include "db/isam/key_order.h"
#include "db/isam/pair.h"

namespace kiv::isam {
namespace {

constexpr char kScanFrom[] = "SELECT serial, bytes FROM records WHERE serial >= ? ORDER BY serial";
constexpr char kFirstFrom[] =
    "SELECT serial FROM records WHERE serial >= ? ORDER BY serial LIMIT 1";
constexpr char kEntryOf[] = "SELECT serial FROM entries WHERE index_number = ? AND key = ?";
constexpr uint32_t kRecordsBetweenIdleCalls = 4096;

template <typename Work>
bool Succeeds(Work work) {
  try {
    work();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

bool Passes(Database& database, const char* check) {
  bool passes = false;
  Succeeds([&] {
    Query query = database.Prepare(check);
    passes = query.Step() && query.Bytes(0) == "ok";
  });
  return passes;
}

// Whether a search from `serial` gets past the pages that cannot be read; `found` is then the
// first record there, if any.
bool Reaches(Database& database, int64_t serial, std::optional<int64_t>& found) {
  return Succeeds([&] {
    Query query = database.Prepare(kFirstFrom);
    found = query.With(serial).Step() ? std::optional(query.Integer(0)) : std::nullopt;
  });
}

// Where the scan goes on after it failed from `from`: the record there cannot be read whole, or
// the pages that lead to it cannot be read at all. Those hold a range of serials, past which a
// search succeeds again; the first such serial is found by doubling steps, then halving.
std::optional<int64_t> Resume_After(Database& database, int64_t from, int64_t last) {
  std::optional<int64_t> found;
  if (Reaches(database, from, found)) {
    // Only the record's own bytes fail, as when an overflow page is damaged.
    return found ? std::optional(*found + 1) : std::nullopt;
  }
  int64_t low = from;  // unreachable
  int64_t high = from;
  for (int64_t step = 1;; step *= 2) {
    high = std::min(low + step, last);
    if (high <= low) return std::nullopt;
    if (Reaches(database, high, found)) break;
    low = high;
  }
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    if (Reaches(database, middle, found)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

class Surveyor {
 public:
  explicit Surveyor(Database& database) : database_(database) {}

  Survey Run() {
    if (!Succeeds([&] { Require_Our_Format(database_); })) return survey_;
    Succeeds([&] { survey_.counted = Load_Counters(database_); });
    // The check of the whole file covers the tables' own, which only tell where damage lies.
    const bool fileIsSound = Passes(database_, "PRAGMA quick_check(1)");
    const auto tableIsSound = [&](const char* check) {
      return fileIsSound || Passes(database_, check);
    };
    const bool restIsSound = ReadsProperties() && tableIsSound("PRAGMA quick_check(records)") &&
                             tableIsSound("PRAGMA quick_check(properties)") &&
                             tableIsSound("PRAGMA quick_check(counters)");
    const bool recordsAreWhole =
        ScanRecords() && survey_.counted && survey_.whole >= survey_.counted->records;
    std::optional<uint32_t> orphans;
    Succeeds([&] {
      Query named = database_.Prepare(
          "SELECT count(DISTINCT serial) FROM entries WHERE serial NOT IN (SELECT serial FROM "
          "records)");
      if (named.Step()) orphans = static_cast<uint32_t>(named.Integer(0));
    });
    if (survey_.counted)
      survey_.held = std::max(survey_.counted->records, survey_.whole + orphans.value_or(0));

    const bool recordsAreLost = !restIsSound || !recordsAreWhole || (orphans && *orphans != 0);
    if (recordsAreLost) {
      survey_.verdict = Survey::Verdict::Damaged;
    } else if (fileIsSound && survey_.lostEntries == 0 && orphans) {
      survey_.verdict = Survey::Verdict::Sound;
    } else {
      survey_.verdict = Survey::Verdict::OnlyEntriesLost;
    }
    return survey_;
  }

 private:
  // A fresh file takes them all over.
  bool ReadsProperties() {
    return Succeeds([&] {
      definition_ = Load_Definition(database_);
      Query properties = database_.Prepare("SELECT number, bytes FROM properties");
      while (properties.Step()) {
      }
    });
  }

  // True when every record was read whole. A failed read undoes the statement's transaction, and
  // with it the scan, which then goes on from the next record.
  bool ScanRecords() {
    const int64_t last =
        survey_.counted ? survey_.counted->lastSerial : std::numeric_limits<uint32_t>::max();
    bool allRead = true;
    int64_t from = 1;
    for (;;) {
      bool failed = false;
      bool restart = false;
      try {
        Query scan = database_.Prepare(kScanFrom);
        scan.With(from);
        while (!restart && scan.Step()) {
          const int64_t serial = scan.Integer(0);
          record_ = scan.Bytes(1);
          from = serial + 1;
          ++survey_.whole;
          restart = !CheckEntries(static_cast<uint32_t>(serial));
          if (!restart) ++survey_.withEntries;
          if (survey_.whole % kRecordsBetweenIdleCalls == 0) Run_Idle_Hook();
        }
      } catch (const Failure&) {
        failed = true;
      }
      if (restart) continue;
      if (!failed) return allRead;
      allRead = false;
      const std::optional<int64_t> next = Resume_After(database_, from, last);
      if (!next) return false;
      from = *next;
    }
  }

  // False when some of the record's entries cannot be read; one that is wrong or missing is for
  // the rebuild to mend, and no damage.
  bool CheckEntries(uint32_t serial) {
    uint32_t lost = 0;
    int number = 0;
    for (const Index& index : definition_.indexes) {
      ++number;
      if (index.IsBySerial()) continue;
      ++survey_.entries;
      const std::string key = Key_Of_Record(index, record_, serial);
      if (!Succeeds([&] { database_.Prepare(kEntryOf).With(number, key).Step(); })) ++lost;
    }
    survey_.lostEntries += lost;
    return lost == 0;
  }

  Database& database_;
  Survey survey_;
  Definition definition_;
  std::string record_;
};

}  // namespace

Survey Survey_Data_File(Database& database) { return Surveyor(database).Run(); }

}  // namespace kiv::isam

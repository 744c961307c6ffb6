#include "db/isam/earlier_writes.h"

#include <string>

#include "db/isam/holders.h"
#include "db/isam/key_order.h"
#include "db/isam/marker.h"
#include "db/isam/page_sums.h"
#include "db/isam/schema.h"
#include "platform/bytes.h"

namespace kiv::isam {
namespace {

// Whether the serial that a record carries in its bytes is the one that it is stored under.
bool Carries_Serial(const Definition& definition, std::string_view record, int64_t serial) {
  const std::optional<size_t> at = definition.SerialOffset();
  return !at || *at + kSerialLength > record.size() ||
         Load<uint32_t>(record.data() + *at) == static_cast<uint64_t>(serial);
}

// Read without the sums. Its tables hold together, every record carries its own serial and has
// the one entry in each index that its bytes give, no other entry is there, and the counters count
// what is there.
bool Holds_Together(Database& database) {
  {
    Query check = database.Prepare("PRAGMA integrity_check(1)");
    if (!check.Step() || check.Bytes(0) != "ok") return false;
  }
  Require_Our_Format(database);
  const Definition definition = Load_Definition(database);
  if (!Decode_Field_Table(Load_Property(database, Property::FieldTable).value_or(""))) return false;
  const Counters counters = Load_Counters(database);

  uint32_t records = 0;
  uint64_t entries = 0;
  Query all = database.Prepare("SELECT serial, bytes FROM records");
  while (all.Step()) {
    const int64_t serial = all.Integer(0);
    const std::string_view record = all.Bytes(1);
    if (serial < 1 || serial > counters.lastSerial || !Carries_Serial(definition, record, serial))
      return false;
    int number = 0;
    for (const Index& index : definition.indexes) {
      ++number;
      if (index.IsBySerial()) continue;
      const std::string key = Key_Of_Record(index, record, static_cast<uint32_t>(serial));
      Query entry =
          database.Prepare("SELECT serial FROM entries WHERE index_number = ? AND key = ?");
      if (!entry.With(number, key).Step() || entry.Integer(0) != serial) return false;
      ++entries;
    }
    ++records;
  }
  Query counted = database.Prepare("SELECT count(*) FROM entries");
  return records == counters.records && counted.Step() &&
         static_cast<uint64_t>(counted.Integer(0)) == entries;
}

}  // namespace

std::optional<EarlierWrites> Resum_Earlier_Writes(const Pair& pair) {
  try {
    Database database(pair.data, Database::IfMissing::Fail);
    // Nobody else may read the pages meanwhile: they would find them as they were.
    std::optional<Marker> marker = Marker::Open(pair.index);
    if (marker && !marker->ClaimAlone()) return std::nullopt;
    std::optional<HolderMark> holding;
    if (Failed(Hold_Data_File(pair.data, holding))) return std::nullopt;
    // A rebuild put a fresh file, with its sums, in place of the one opened here.
    if (database.HasMoved()) return std::nullopt;
    int trusts = 1;
    database.Control(kTrustUnsummedPages, &trusts);
    database.Execute("BEGIN EXCLUSIVE");
    PageSurvey survey;
    database.Control(kSurveyPages, &survey);
    if (!survey.looksWrittenWithoutSums || !Holds_Together(database)) {
      database.RollBack();
      return std::nullopt;
    }
    uint32_t resummed = 0;
    database.Control(kResumPages, &resummed);
    database.RollBack();  // nothing was changed through it
    return EarlierWrites{survey.pages, resummed};
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace kiv::isam

/*
 * Searches and changes a pair by keeping two tables in step: records, by serial, and entries,
 * which lead from a key of an index to a serial. The public calls hand their work to the
 * connection, mostly through Reading, ReadingIndex or Writing. A search by key finds an entry,
 * checks it against its record and ends in MakeCurrent; a write builds the record in draft_, moves
 * its entries and then changes its row. Moves, rewrites and deletions start from current_, and
 * former_ holds the record that was current before it.
 */
#include "db/isam/file_set.h"

#include <algorithm>
#include <array>
#include <limits>

#include "db/isam/connection.h"
#include "db/isam/key_order.h"
#include "platform/bytes.h"

namespace kiv::isam {
namespace {

// Both in the order of FileSet::Relation.
#define KIV_ENTRY_WHERE                                                                            \
  "SELECT serial, bytes, key FROM entries LEFT JOIN records USING(serial) WHERE index_number = ? " \
  "AND "
// The LEFT JOIN keeps an entry whose record is missing, with null bytes, so that TakeEntry can
// report the damage; an inner join would pass over it silently.
constexpr std::array kSeekEntry = {
    KIV_ENTRY_WHERE "key = ?",
    KIV_ENTRY_WHERE "key >= ? ORDER BY key",
    KIV_ENTRY_WHERE "key > ? ORDER BY key",
    KIV_ENTRY_WHERE "key <= ? ORDER BY key DESC",
    KIV_ENTRY_WHERE "key < ? ORDER BY key DESC",
};
// The same searches as After and Before, by other statements, which a walk keeps open.
constexpr std::array kWalkEntry = {
    KIV_ENTRY_WHERE "key > ?2 ORDER BY key",
    KIV_ENTRY_WHERE "key < ?2 ORDER BY key DESC",
};
#undef KIV_ENTRY_WHERE
constexpr std::array kSeekSerial = {
    "SELECT serial, bytes FROM records WHERE serial = ?",
    "SELECT serial, bytes FROM records WHERE serial >= ? ORDER BY serial",
    "SELECT serial, bytes FROM records WHERE serial > ? ORDER BY serial",
    "SELECT serial, bytes FROM records WHERE serial <= ? ORDER BY serial DESC",
    "SELECT serial, bytes FROM records WHERE serial < ? ORDER BY serial DESC",
};
// Holds for both kinds of statement, but those on records alone have no key column.
enum Column { kSerialColumn, kBytesColumn, kKeyColumn };

// Fills a short value with zeros: for an index of 4 bytes, "AB" becomes "AB" and two zeros. First
// and Last do not come through here, since a filled prefix would no longer stand for all the
// values that start with it.
std::string Key_Of_Value(const Index& index, std::string_view value, Bound bound) {
  if (value.size() >= index.ValueLength()) return Bounding_Key(index, value, bound);
  std::string whole(value);
  whole.resize(index.ValueLength());
  return Bounding_Key(index, whole, bound);
}

}  // namespace

FileSet::FileSet() = default;
FileSet::~FileSet() = default;

template <typename Work>
Code FileSet::Reading(Work work) {
  return connection_ ? connection_->Call(Access::Read, work) : Code::Missing;
}

// The index is looked up before the connection, so a handle that was never opened answers
// UnknownIndex here, not Missing.
template <typename Work>
Code FileSet::ReadingIndex(int index, Work work) {
  const Index* found = FindIndex(index);
  return found != nullptr ? Reading([&] { return work(*found); }) : Code::UnknownIndex;
}

template <typename Work>
Code FileSet::Writing(Work work) {
  const Code code = connection_ ? connection_->Call(Access::Write, work) : Code::Missing;
  // Done whether or not the write succeeded. It makes BySerial read that record again, which holds
  // as long as no transaction has the number 0.
  former_.readInTransaction = 0;
  return code;
}

Code FileSet::Open(const Pair& pair, Sharing sharing) {
  connection_.reset();
  try {
    connection_ = std::make_unique<Connection>(pair, sharing);
  } catch (const Failure& failure) {
    return failure.code;
  }
  // Serial 0 stands for no current record; Step and Refresh answer NotFound to it.
  current_ = {};
  const Code code = Reading([&] {
    Database& database = connection_->Data();
    definition_ = Load_Definition(database);
    std::optional<FieldTable> fields =
        Decode_Field_Table(Load_Property(database, Property::FieldTable).value_or(""));
    if (!fields) return Code::DataDamaged;
    fields_ = std::move(*fields);
    return Code::Ok;
  });
  // A pair whose definition or fields cannot be read does not stay half open: IsOpen is false
  // after any failure.
  if (Failed(code)) connection_.reset();
  return code;
}

Code FileSet::Close() {
  // The answer is taken before the connection goes, and the handle closes even when the flush
  // failed. On a closed handle Flush gives Ok, and so does this.
  const Code code = Flush();
  connection_.reset();
  return code;
}

Code FileSet::Flush() { return connection_ ? connection_->Flush() : Code::Ok; }

void FileSet::TakeOverLoss(Code cause) {
  if (connection_) connection_->TakeOverLoss(cause);
}

Code FileSet::Lock() { return connection_ ? connection_->Claim(Access::Write) : Code::Missing; }

// Numbers start at 1: with three indexes, 1 to 3 give indexes[0] to indexes[2], while 0 and 4 give
// null. MoveEntries relies on that null to end its loop.
const Index* FileSet::FindIndex(int index) const {
  return index >= 1 && index <= std::ssize(definition_.indexes) ? &definition_.indexes[index - 1]
                                                                : nullptr;
}

Code FileSet::Add(std::string_view record, const Finisher& finish) {
  return Writing([&] {
    Counters& counters = connection_->Counts();
    // One more would wrap round to 0, which means no record.
    if (counters.lastSerial == std::numeric_limits<uint32_t>::max()) return Code::IoFailed;
    const uint32_t serial = counters.lastSerial + 1;
    draft_ = record;
    if (!definition_.variableLength && draft_.size() < definition_.recordLength)
      draft_.resize(definition_.recordLength);
    // The stamp comes first so that `finish` finds the serial in place, and both come before
    // MoveEntries, which makes the keys from the final bytes.
    StampSerial(draft_, serial);
    if (finish) finish(draft_, serial);

    if (const Code code = MoveEntries(std::nullopt, draft_, serial); Failed(code)) return code;
    connection_->Data().Change("INSERT INTO records VALUES(?, ?)", serial, StoredForm(draft_));
    // The counters change only after the entries and the row are in, so a refused duplicate uses
    // up no serial.
    ++counters.records;
    counters.lastSerial = serial;
    MakeCurrent(serial, draft_);
    return Code::Ok;
  });
}

Code FileSet::Rewrite(std::string_view record) {
  return Writing([&] {
    // The old keys are made from current_.record. Were it out of date, MoveEntries would look for
    // entries that are no longer there.
    if (const Code code = Refresh(); Failed(code)) return code;
    draft_ = record;
    // With 100 bytes current and 60 given, bytes 60 to 99 are kept from the current record.
    if (!definition_.variableLength && draft_.size() < current_.record.size())
      draft_.append(current_.record, draft_.size());
    StampSerial(draft_, current_.serial);

    if (const Code code = MoveEntries(current_.record, draft_, current_.serial); Failed(code))
      return code;
    connection_->Data().Change("UPDATE records SET bytes = ? WHERE serial = ?", StoredForm(draft_),
                               current_.serial);
    MakeCurrent(current_.serial, draft_);
    return Code::Ok;
  });
}

Code FileSet::Delete() {
  return Writing([&] {
    if (const Code code = Refresh(); Failed(code)) return code;
    if (const Code code = MoveEntries(current_.record, std::nullopt, current_.serial); Failed(code))
      return code;
    connection_->Data().Change("DELETE FROM records WHERE serial = ?", current_.serial);
    --connection_->Counts().records;
    // Serial and bytes stay in current_, since Step makes its starting key from them.
    current_.deleted = true;
    return Code::Ok;
  });
}

Code FileSet::Reread() {
  return Reading([&] { return Refresh(); });
}

Code FileSet::Equal(int index, std::string_view value) {
  return ReadingIndex(index, [&](const Index& shape) {
    const std::string key = Key_Of_Value(shape, value, Bound::Low);
    if (!shape.allowsDuplicates) return Seek(index, Relation::Equal, key);

    const std::string lastKey = Key_Of_Value(shape, value, Bound::High);
    // Entries of duplicates have keys that differ, so the value alone gives a range and the lowest
    // key in it is the first duplicate. `first` must stay open during Seek, which is given a view
    // into its row.
    Query first = connection_->Data().Prepare(
        "SELECT key FROM entries WHERE index_number = ? AND key BETWEEN ? AND ? ORDER BY key");
    return first.With(index, key, lastKey).Step() ? Seek(index, Relation::Equal, first.Bytes(0))
                                                  : Code::NotFound;
  });
}

Code FileSet::AtOrAfter(int index, std::string_view value) {
  return ReadingIndex(index, [&](const Index& shape) {
    return Seek(index, Relation::AtOrAfter, Key_Of_Value(shape, value, Bound::Low));
  });
}

// The high bound lies behind all duplicates of the value, so the search backwards meets the last
// one first.
Code FileSet::AtOrBefore(int index, std::string_view value) {
  return ReadingIndex(index, [&](const Index& shape) {
    return Seek(index, Relation::AtOrBefore, Key_Of_Value(shape, value, Bound::High));
  });
}

Code FileSet::First(int index, std::string_view prefix) {
  return ReadingIndex(index, [&](const Index& shape) {
    return Seek(index, Relation::AtOrAfter, Bounding_Key(shape, prefix, Bound::Low));
  });
}

Code FileSet::Last(int index, std::string_view prefix) {
  return ReadingIndex(index, [&](const Index& shape) {
    return Seek(index, Relation::AtOrBefore, Bounding_Key(shape, prefix, Bound::High));
  });
}

Code FileSet::Next(int index) { return Step(index, Relation::After); }

Code FileSet::Previous(int index) { return Step(index, Relation::Before); }

Code FileSet::BySerial(uint32_t serial) {
  return Reading([&] {
    // A copy read in the running transaction is taken as current. Going back and forth between two
    // records then only swaps the two places.
    const auto holdsIt = [&](const Place& place) {
      return place.serial == serial && !place.deleted &&
             place.readInTransaction == connection_->TransactionNumber();
    };
    if (holdsIt(current_)) return Code::Ok;
    if (!holdsIt(former_)) return SeekSerial(Relation::Equal, serial);
    std::swap(current_, former_);
    return Code::Ok;
  });
}

Code FileSet::AtPercent(int index, int percent) {
  return ReadingIndex(index, [&](const Index& shape) {
    // In 64 bits, as a 32-bit count times 100 may overflow. Of 200 records, 50 percent gives place
    // 100, so 99 are skipped and the 100th is found; 0 percent gives the first and 100 percent the
    // last.
    const int64_t place =
        int64_t{connection_->Counts().records} * std::clamp(percent, 0, 100) / 100;
    const int64_t skipped = std::max<int64_t>(place - 1, 0);
    Database& database = connection_->Data();
    if (shape.IsBySerial()) {
      Query query = database.Prepare("SELECT serial FROM records ORDER BY serial LIMIT 1 OFFSET ?");
      return query.With(skipped).Step() ? SeekSerial(Relation::Equal, query.Integer(0))
                                        : Code::NotFound;
    }
    Query query = database.Prepare(
        "SELECT key FROM entries WHERE index_number = ? ORDER BY key LIMIT 1 OFFSET ?");
    return query.With(index, skipped).Step() ? Seek(index, Relation::Equal, query.Bytes(0))
                                             : Code::NotFound;
  });
}

Code FileSet::CountRecords(uint32_t& count) {
  return Reading([&] {
    count = connection_->Counts().records;
    return Code::Ok;
  });
}

Code FileSet::Span(int index, std::string_view fromKey, std::string_view toKey, uint32_t& count) {
  return ReadingIndex(index, [&](const Index& shape) {
    // An index by serial has no entries, so its records are counted instead. Both forms leave out
    // the upper key: serials from 5 to 8 count 5, 6 and 7.
    Query query = connection_->Data().Prepare(
        shape.IsBySerial()
            ? "SELECT count(*) FROM records WHERE serial >= ? AND serial < ?"
            : "SELECT count(*) FROM entries WHERE index_number = ? AND key >= ? AND key < ?");
    if (shape.IsBySerial()) {
      query.With(Serial_Of_Key(fromKey), Serial_Of_Key(toKey));
    } else {
      query.With(index, fromKey, toKey);
    }
    count = query.Step() ? query.Integer(0) : 0;
    return Code::Ok;
  });
}

Code FileSet::Seek(int index, Relation relation, std::string_view key) {
  // Callers come through ReadingIndex, so the index exists.
  const Index& shape = *FindIndex(index);
  if (shape.IsBySerial()) return SeekSerial(relation, Serial_Of_Key(key));

  Query query = connection_->Data().Prepare(kSeekEntry[static_cast<size_t>(relation)]);
  return query.With(index, key).Step() ? TakeEntry(shape, query) : Code::NotFound;
}

Code FileSet::TakeEntry(const Index& shape, const Query& query) {
  const auto serial = static_cast<uint32_t>(query.Integer(kSerialColumn));
  if (query.IsNull(kBytesColumn)) return Code::IndexDamaged;
  // These bytes may lack their trailing zeros, and must give the same key as the full record from
  // which MoveEntries made the entry.
  const std::string_view record = query.Bytes(kBytesColumn);
  // A walk goes on from the record's own key, so a wrong entry could send it round for ever.
  if (Key_Of_Record(shape, record, serial) != query.Bytes(kKeyColumn)) return Code::IndexDamaged;
  MakeCurrent(serial, record);
  return Code::Ok;
}

Code FileSet::SeekSerial(Relation relation, uint32_t serial) {
  Query query = connection_->Data().Prepare(kSeekSerial[static_cast<size_t>(relation)]);
  if (!query.With(serial).Step()) return Code::NotFound;
  // The serial comes from the row, as a relation other than Equal may find another than the one
  // asked for.
  MakeCurrent(query.Integer(kSerialColumn), query.Bytes(kBytesColumn));
  return Code::Ok;
}

Code FileSet::Step(int index, Relation relation) {
  return ReadingIndex(index, [&](const Index& shape) {
    if (current_.serial == 0) return Code::NotFound;
    if (shape.IsBySerial())
      return Seek(index, relation, Key_Of_Record(shape, current_.record, current_.serial));

    std::optional<Query>& walk = connection_->Walk();
    const Walking going{index, relation, current_.serial, connection_->TransactionNumber()};
    // The open query can go on only if it stands on the current record: same index, direction,
    // serial and transaction. After any other move a new one starts from the current record's key.
    const bool goesOn = walk && walking_ == going && !current_.deleted &&
                        current_.readInTransaction == going.transaction;
    // Cleared before anything can fail, so that a step that throws leaves no position to go on
    // from.
    walking_ = {};
    if (!goesOn) {
      // The old query is bound to the bytes of walkKey_, so it has to go before they are replaced.
      walk.reset();
      walkKey_ = Key_Of_Record(shape, current_.record, current_.serial);
      // Statements are kept by address, and equal literals may share one. Written with ?2, these
      // differ from the text in kSeekEntry, so a Seek cannot get the walk's statement.
      walk.emplace(connection_->Data().Prepare(kWalkEntry[relation == Relation::After ? 0 : 1]));
      walk->With(index, walkKey_);
    }
    const Code code = walk->Step() ? TakeEntry(shape, *walk) : Code::NotFound;
    if (Failed(code)) {
      walk.reset();
      return code;
    }
    // TakeEntry has changed current_, so this holds the serial arrived at, not the one in `going`.
    // After a step from 5 to 8, the next call goes on only from 8.
    walking_ = {index, relation, current_.serial, going.transaction};
    return Code::Ok;
  });
}

Code FileSet::Refresh() {
  if (current_.serial == 0 || current_.deleted) return Code::NotFound;
  if (current_.readInTransaction == connection_->TransactionNumber()) return Code::Ok;
  // SeekSerial returns no failure but NotFound, as others are thrown, so this means that the
  // record has gone since it was read.
  return Failed(SeekSerial(Relation::Equal, current_.serial)) ? Code::RecordGone : Code::Ok;
}

// Replaces the entries of one state of a record by those of another; either may be "no record". New
// entries go in first, since only they can be refused, and taking them out again is cheaper than a
// savepoint for every call.
Code FileSet::MoveEntries(std::optional<std::string_view> from, std::optional<std::string_view> to,
                          uint32_t serial) {
  struct Move {
    int index;
    std::string oldKey;
    std::string newKey;
  };
  Database& database = connection_->Data();
  std::vector<Move> moves;
  for (int index = 1; const Index* shape = FindIndex(index); ++index) {
    if (shape->IsBySerial()) continue;
    Move move{index, from ? Key_Of_Record(*shape, *from, serial) : "",
              to ? Key_Of_Record(*shape, *to, serial) : ""};
    // The record's own entry is already there and would refuse the same key as a duplicate.
    if (from && to && move.oldKey == move.newKey) continue;
    if (to && !Insert_Entry(database, index, move.newKey, serial)) {
      // `moves` holds only the indexes already done. If the third refuses, the new entries of the
      // first two are taken out; the old ones have not been touched yet.
      for (const Move& made : moves) Delete_Entry(database, made.index, made.newKey);
      return Code::DuplicateKey;
    }
    moves.push_back(std::move(move));
  }
  if (from) {
    for (const Move& move : moves) Delete_Entry(database, move.index, move.oldKey);
  }
  return Code::Ok;
}

void FileSet::StampSerial(std::string& record, uint32_t serial) const {
  const std::optional<size_t> offset = definition_.SerialOffset();
  // A variable-length record may end before its serial: at offset 10 it needs 14 bytes, and a
  // shorter one stays unstamped.
  if (offset && *offset + kSerialLength <= record.size()) Store(record.data() + *offset, serial);
}

// A fixed-length record is stored without its trailing zeros, and read with them: most records end
// in unused room, and a commit writes every page that it has changed twice, to the journal and to
// the file.
std::string_view FileSet::StoredForm(std::string_view record) const {
  // Here trailing zeros count, since the stored size is the record's only length.
  if (definition_.variableLength) return record;
  return record.substr(0, record.find_last_not_of('\0') + 1);  // npos + 1 is 0
}

void FileSet::MakeCurrent(uint32_t serial, std::string_view record) {
  // Reading the same record again must not swap, or former_ would lose the other record. As the
  // swap moves both strings, `record` must not point into either place.
  if (serial != current_.serial) std::swap(current_, former_);
  current_.serial = serial;
  current_.record = record;
  // Puts back the zeros that StoredForm left out: 42 stored bytes of a 100-byte record become 100
  // again.
  if (!definition_.variableLength && current_.record.size() < definition_.recordLength)
    current_.record.resize(definition_.recordLength);
  current_.deleted = false;
  current_.readInTransaction = connection_->TransactionNumber();
}

}  // namespace kiv::isam

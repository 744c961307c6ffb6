// A handle on an open pair: records by serial number, found through any number of indexes.
//
// The handle has one current record, shared by all its indexes. A failed move leaves it where it
// was, and Next and Previous go on from it even after it has been deleted. Every call is atomic.
// One thread uses a handle; other handles and processes may use the same pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/isam/pair.h"

namespace kiv::isam {

class Connection;
class Query;

class FileSet {
 public:
  FileSet();
  ~FileSet();

  // The definition stored in the file holds, whatever the opener expects. Opening and reading
  // change no byte of the pair.
  Code Open(const Pair& pair, Sharing sharing);
  // The handle is closed whatever the answer.
  Code Close();
  bool IsOpen() const { return connection_ != nullptr; }
  Code Flush();
  // After a reopen: writes that the handle before lost, and that the program has not heard of,
  // are this one's to tell (see Connection::TakeOverLoss).
  void TakeOverLoss(Code cause);
  // Takes the file's turn to write, which the writes then find taken. It is held until the
  // transaction ends: at a commit, which another process's waiting brings about too.
  Code Lock();

  const Definition& StoredDefinition() const { return definition_; }
  // Empty when the file was created without one.
  const FieldTable& StoredFields() const { return fields_; }
  // Null when there is no index of that number.
  const Index* FindIndex(int index) const;

  // The current record as it was last read or written; the serial is 0 before the first.
  std::string_view Record() const { return current_.record; }
  uint32_t Serial() const { return current_.serial; }

  // For coming back, without reading, after moves that changed no record.
  struct Place {
    uint32_t serial = 0;
    std::string record;
    bool deleted = false;
    uint64_t readInTransaction = 0;  // within that one the record need not be read again
  };
  const Place& Here() const { return current_; }
  void ReturnTo(Place place) { current_ = std::move(place); }

  // Last changes to a new record that depend on its serial.
  using Finisher = std::function<void(std::string& record, uint32_t serial)>;

  // Gives the record the next serial and makes it current. Serials start at 1 and are never reused.
  Code Add(std::string_view record, const Finisher& finish = {});
  // The serial stays, whatever `record` holds in its place; so does the tail of a longer fixed
  // record.
  Code Rewrite(std::string_view record);
  Code Delete();
  Code Reread();

  // Values are the bytes of the index's segments as a record has them, filled with zeros when
  // short. Among duplicates, Equal and AtOrAfter find the first and AtOrBefore the last.
  Code Equal(int index, std::string_view value);
  Code AtOrAfter(int index, std::string_view value);
  Code AtOrBefore(int index, std::string_view value);
  // The first record that does not lie before the values that start with `prefix`, and the last
  // that does not lie after them. With no prefix, the ends of the index.
  Code First(int index, std::string_view prefix = {});
  Code Last(int index, std::string_view prefix = {});
  Code Next(int index);
  Code Previous(int index);
  Code BySerial(uint32_t serial);
  Code AtPercent(int index, int percent);

  Code CountRecords(uint32_t& count);
  // How many entries lie from one key (see key_order.h) up to, but without, another.
  Code Span(int index, std::string_view fromKey, std::string_view toKey, uint32_t& count);

 private:
  enum class Relation { Equal, AtOrAfter, After, AtOrBefore, Before };

  template <typename Work>
  Code Reading(Work work);
  template <typename Work>
  Code ReadingIndex(int index, Work work);
  template <typename Work>
  Code Writing(Work work);

  Code Seek(int index, Relation relation, std::string_view key);
  Code TakeEntry(const Index& shape, const Query& query);
  Code SeekSerial(Relation relation, uint32_t serial);
  Code Step(int index, Relation relation);
  Code Refresh();
  Code MoveEntries(std::optional<std::string_view> from, std::optional<std::string_view> to,
                   uint32_t serial);
  void StampSerial(std::string& record, uint32_t serial) const;
  std::string_view StoredForm(std::string_view record) const;
  void MakeCurrent(uint32_t serial, std::string_view record);

  std::unique_ptr<Connection> connection_;
  Definition definition_;
  FieldTable fields_;

  Place current_;
  // The record that was current before, until the next write: a walk that looks one record ahead
  // and comes back finds both without reading.
  Place former_;
  std::string draft_;  // the record being written; a member to keep its capacity

  // Where the connection's open walk stands: it found `serial` going that way along that index.
  struct Walking {
    int index = 0;
    Relation relation = Relation::Equal;
    uint32_t serial = 0;
    uint64_t transaction = 0;
    bool operator==(const Walking&) const = default;
  };
  Walking walking_;
  std::string walkKey_;  // what the walk started from, which the query does not copy
};

}  // namespace kiv::isam

// What a call of the keyed-file engine answers. Programs see these numbers in error reports.
#pragma once

#include <cstdint>

namespace kiv::isam {

enum class Code : int16_t {
  Ok = 0,
  DuplicateKey = 2,    // the value is in a unique index already
  Missing = 12,        // either file of the pair is missing or cannot be opened
  IndexDamaged = 14,   // the marker or the index entries are wrong; a rebuild mends it
  AlreadyExists = 19,  // the data file to be created is there
  Busy = 42,           // somebody else has the pair and did not give way
  NotFound = 101,      // no such key, the end of the index, or no current record
  RecordGone = 160,    // the current record was deleted through another handle
  Foreign = 900,       // the data file is not one of ours
  DataDamaged = 901,
  IoFailed = 902,    // also a full disk and a read-only file
  WritesLost = 903,  // earlier writes, reported as done, could not be committed
  UnknownIndex = 904,
  LocksDoNotCross = 905,  // another machine holds the pair through a share that keeps locks apart
  Unconfirmed = 906,  // earlier writes reached the file, but the disk did not confirm keeping them
  NotKnown = 907,     // earlier writes may or may not be in the file: their commit failed
};

constexpr bool Failed(Code code) { return code != Code::Ok; }

}  // namespace kiv::isam

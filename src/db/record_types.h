// The small values that record operations take and give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "qz/program/bytecode.h"
#include "qz/program/file_def.h"

namespace kiv {

using OpenFlags = uint16_t;
inline constexpr OpenFlags kOpenRead = 0x0001;
inline constexpr OpenFlags kOpenWrite = 0x0002;
inline constexpr OpenFlags kOpenUpdate = 0x0008;
inline constexpr OpenFlags kOpenMustExist = 0x0010;
inline constexpr OpenFlags kOpenReplace = 0x0020;
inline constexpr OpenFlags kOpenCreate = 0x0040;
inline constexpr OpenFlags kOpenIsOpen = 0x0100;
inline constexpr OpenFlags kOpenUnshared = 0x0800;
inline constexpr OpenFlags kOpenNoRecordEvents = 0x1000;
inline constexpr OpenFlags kOpenMemoryOption = 0x2000;

// Only memory files look at these.
struct OpenOptions {
  uint8_t option = 0;  // the byte of "ABRIR", or kOpenMemoryOption as 0 or 1
  bool openFlag = true;
  bool localOnly = false;
};

// The statement's flags byte, and in the high byte the first character of its text.
using WriteFlags = uint16_t;
inline constexpr WriteFlags kWriteAfterCurrent = 0x01;
inline constexpr WriteFlags kWriteLocally = 0x04;  // kept from remote readers and the solver
inline constexpr WriteFlags kWriteHasText = 0x08;

using ReadMode = LookupMode;

// With any mode but Read, a read only moves the position and leaves the record buffer alone.
enum class LockMode : uint8_t {
  Read = 0,
  ForWrite = 1,
  ForWriteAfter = 2,
  PositionOnly = 3,
  ForRewrite = 4,
};

// Programs save and compare these as eight bytes.
struct RecordPosition {
  static constexpr size_t kSize = 8;

  StorageKind kind{};
  uint32_t number = 0;  // the record's number; in a keyed file its UniqueNumber

  bool operator==(const RecordPosition&) const = default;

  std::string Bytes() const { return ByteWriter().Write(kind).Zeros(3).U32(number).Take(); }

  // Too few bytes give a position at which there is no record.
  static RecordPosition From(std::string_view bytes) {
    ByteReader reader(bytes);
    return {reader.Read<StorageKind>(), reader.Seek(4).U32()};
  }
};

inline constexpr int kPositionsNotComparable = -2;
inline constexpr int kKeyNotComparable = -4095;

// The records whose value of `key` starts with `prefix`.
struct KeySet {
  const KeyDef* key = nullptr;  // null: the view's default order
  std::string_view prefix{};
};

// "NUMERAR"
struct Numbering {
  const ItemDesc& target;
  int16_t start;
  int16_t step;
};

// "DEMARCAR". The marks are in the target's stored form.
struct Marking {
  const ItemDesc& source;
  const ItemDesc& target;
  std::string_view firstMark;
  std::string_view secondMark;
  int16_t option;
};

// "ACUMULAR"
struct Accumulation {
  const ItemDesc& quantity;
  const ItemDesc& runningQuantity;
  const ItemDesc& amount;
  const ItemDesc& runningAverage;
};

// "SUSCRIBIR" and "RETIRAR SUSCRIPCION"
struct KeySubscription {
  static constexpr char kNamedSubscriber = 'E';

  char type = 0;
  std::string_view subscriber;
  const KeyDef& key;
  std::string_view value;
  bool subscribe = true;
};

}  // namespace kiv

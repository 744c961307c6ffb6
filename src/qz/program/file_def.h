// Declared files, their views and keys, and record groups, as the program defines them.
//
// These are definitions only. Buffers, positions, open counts and changed names belong to the
// record store's own objects, which refer to these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/numbers.h"
#include "qz/values/item_desc.h"

namespace kiv {

// A program file may hold any other value here; the record store refuses it.
enum class StorageKind : uint8_t {
  Sequential = 1,
  Keyed = 2,
  Sql = 4,
  MemoryOverSql = 5,
  Memory = 6
};

// One layout of a file's records. Every field lies inside the record.
struct ViewDef {
  static constexpr uint8_t kVariableLength = 0x02 | 0x08;  // either flag

  uint16_t number = 0;  // from 1
  uint8_t flags = 0;
  char separator = 0;               // variable length: follows each variable field
  uint16_t fixedLength = 0;         // variable length: bytes before the first variable field
  uint16_t firstVariableField = 0;  // from 1
  uint16_t headerLength = 0;        // hidden bytes at the start of a keyed record
  uint16_t recordLength = 0;        // the hidden bytes included
  uint16_t defaultKey = 0;          // from 1
  std::string name;
  std::vector<ItemDesc> fields;  // field n is fields[n - 1]; offsets count from the record's start
  ItemDesc wholeRecord;          // made up at load: a binary text over the whole record
  SharedBytes record;            // holds the names and pictures of the fields

  bool IsVariableLength() const { return (flags & kVariableLength) != 0; }
  // Null when there is no field `n`.
  const ItemDesc* Field(size_t n) const {
    return n >= 1 && n <= fields.size() ? &fields[n - 1] : nullptr;
  }
};

// It lies inside the file's record.
struct KeySegment {
  static constexpr uint16_t kDescending = 0x01;
  static constexpr uint16_t kCaseFolded = 0x02;
  static constexpr uint16_t kSigned = 0x08;  // numeric text
  static constexpr uint16_t kAutoNumber = 0x10;

  uint16_t offset = 0;
  uint16_t length = 0;
  uint16_t flags = 0;
  uint16_t typeWord = 0;  // as an ItemDesc's
  uint16_t view = 0;      // with `field`, the field it is made of; 0 for hidden bytes
  uint16_t field = 0;
  ItemDesc
      item;  // made up at load: that field's descriptor, or one of this type, offset and length

  ValueType Type() const { return static_cast<ValueType>(typeWord & 0x7F); }
  bool IsDescending() const { return (flags & kDescending) != 0; }
  // Only a text segment may be matched by its first characters.
  bool TakesPartialValue() const { return (typeWord & 0xE000) == 0x2000; }
};

struct KeyDef {
  static constexpr uint8_t kEngineType = 0x01;
  static constexpr uint8_t kDuplicates = 0x02;

  uint16_t number = 0;  // from 1; alias keys follow the file's own
  uint8_t flags = 0;
  bool allViews = true;  // otherwise it orders only the records of `view`
  uint16_t view = 0;
  uint16_t length = 0;  // at least the sum of the segments; a keyed file may add 4 tie-break bytes
  std::string name;
  std::vector<KeySegment> segments;

  bool AllowsDuplicates() const { return (flags & kDuplicates) != 0; }
};

enum class TriggerTime : uint8_t { Before = 1, After = 3, AtStart = 4, AtEnd = 5 };
enum class TriggerOperation : uint8_t { Clear = 1, Delete = 4, Write = 5, Rewrite = 6 };

struct TriggerDef {
  uint16_t number = 0;  // never 0
  TriggerTime when{};
  TriggerOperation operation{};
  CodeRef code;
};

// What a RecordFile is built from.
struct StorageDef {
  // Bits of `attributes`.
  static constexpr uint8_t kRemoteToOpen = 0x01;
  static constexpr uint8_t kExclusive = 0x02;
  static constexpr uint8_t kPublished = 0x08;
  static constexpr uint8_t kNotPublished = 0x20;
  static constexpr uint8_t kRemote = 0x40;
  static constexpr uint8_t kPersistent = 0x80;
  // Bit of `startFlags`.
  static constexpr uint8_t kOpenAtStart = 0x80;

  StorageKind kind{};
  uint8_t attributes = 0;
  char terminator = 0;  // sequential: last byte of every record, '\n' for CR LF, 0 for none
  uint8_t startFlags = 0;
  uint16_t fileCode = 0;      // the same on every node
  uint16_t recordLength = 0;  // no view is longer
  uint16_t fixedLength = 0;   // variable length: the part stored in every record
  uint16_t priority = 0;      // of a published table
  uint16_t openFlags = 0;     // set at load: the definition's flags, with read, write and create
  uint32_t initialSize = 0;   // memory files, in bytes
  uint32_t expectedRecords = 0;
  std::string name;         // external; after loading, the name to open
  std::string defaultName;  // used when nothing else names the file

  std::vector<ViewDef> views;  // view n is views[n - 1]
  std::vector<uint16_t>
      aliasViews;            // alias view kAliasViewBase + k shows the own view aliasViews[k]
  std::vector<KeyDef> keys;  // key n is keys[n - 1]
  std::vector<KeyDef> aliasKeys;
  std::optional<std::vector<TriggerDef>> triggers;  // the table that all its views share

  bool OpensAtStart() const { return (startFlags & kOpenAtStart) != 0; }
  // Own or alias key `n`, from 1; null when there is none.
  const KeyDef* Key(size_t n) const {
    if (n == 0 || n > keys.size() + aliasKeys.size()) return nullptr;
    return n <= keys.size() ? &keys[n - 1] : &aliasKeys[n - keys.size() - 1];
  }
};

// Reports are declared in the same form.
struct FileDef {
  FileNumber number = 0;
  uint16_t flags = 0;        // open flags
  std::string externalName;  // a path; the path aliases change it
  std::string logicalName;   // what the path aliases call it
  std::string declaredName;  // what the program calls it
  std::optional<StorageDef> storage;
};

struct GroupDef {
  // Bits of `flags`.
  static constexpr uint16_t kModeMask = 0x03;    // 0: the whole view
  static constexpr uint16_t kSelected = 0x01;    // `expression` chooses the records
  static constexpr uint16_t kByKeyValue = 0x02;  // `expression` holds key operands
  static constexpr uint16_t kSorted = 0x04;
  static constexpr uint16_t kInKeyOrder = 0x08;
  static constexpr uint16_t kWorkFile = 0x10;

  struct SortField {
    static constexpr uint8_t kDescending = 0x01;
    static constexpr uint8_t kCaseFolded = 0x02;

    uint8_t flags = 0;
    FileNumber file = 0;
    ViewNumber view = 0;
    uint16_t field = 0;
  };

  ViewNumber number = 0;  // from kGroupBase; 0 in the place of a group that could not be loaded
  uint16_t flags = 0;
  FileNumber file = 0;
  ViewNumber view = 0;
  FileNumber keyFile = 0;  // with `key`, set when kByKeyValue or kInKeyOrder is
  ViewNumber key = 0;      // from kKeyBase + 1
  std::string name;
  CodeRef expression;
  std::vector<SortField> sortFields;
};

}  // namespace kiv

/*
 * Lays out a group's definition, whose key is stored behind a pointer as a pair of file and key
 * numbers, while GroupDef holds the two directly.
 */
#include "qz/program/file_def.h"
#include "qz/program/format/layout.h"
#include "qz/program/format/records.h"

namespace kiv {
namespace {

struct KeyName {
  FileNumber file = 0;
  ViewNumber key = 0;
};

void Describe(Layout& at, KeyName& name) {
  at.Number(0, name.file);
  at.Number(2, name.key);
}

}  // namespace

void Describe(Layout& at, GroupDef::SortField& field) {
  at.Number(0, field.flags);
  at.Number(1, field.file);
  at.Number(3, field.view);
  at.Number(5, field.field);
}

void Describe(Layout& at, GroupDef& group) {
  KeyName key{group.keyFile, group.key};
  // Key 0 means no key: encoding then leaves the slot null and stores neither number, keyFile
  // included. When decoding, Pointer sets hasKey from the slot, and a null slot leaves key as
  // filled above.
  bool hasKey = group.key != 0;
  at.Number(2, group.flags);
  at.Number(6, group.file);
  at.Number(8, group.view);
  at.Pointer(36, hasKey, key);
  at.Unused(60, 3 * kSlotSize);  // key value, key and view, once loaded
  at.Number(84, group.number);
  at.Array<uint16_t>(86, 88, group.sortFields);
  at.Code(96, group.expression);
  at.Text(104, group.name);
  group.keyFile = key.file;
  group.key = key.key;
}

std::optional<GroupDef> Decode_Group(const Record& record, DecodeBudget& budget) {
  return Layout::Decode<GroupDef>(record, budget);
}

Record Encode_Group(const GroupDef& group) { return Layout::Encode(group); }

}  // namespace kiv

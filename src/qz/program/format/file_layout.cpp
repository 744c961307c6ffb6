/*
 * Reads and writes a file's definition, which takes two records: one for the file and its storage,
 * the other for the storage's views and keys. Decode_File comes first, since Decode_Views needs
 * the storage's kind and lengths before it fills in the rest. The Describe functions place the
 * bytes; the Complete functions then number views and keys, resolve the fields that key segments
 * name, and refuse lengths and references that do not fit. When Decode_Views returns false, the
 * storage may be partly filled.
 */
#include <algorithm>
#include <iterator>

#include "qz/program/file_def.h"
#include "qz/program/format/item_layout.h"
#include "qz/program/format/records.h"

namespace kiv {

void Describe(Layout& at, KeySegment& segment) {
  at.Number(0, segment.offset);
  at.Number(2, segment.length);
  at.Number(4, segment.flags);
  at.Number(6, segment.typeWord);
  at.Number(8, segment.view);
  at.Number(10, segment.field);
}

void Describe(Layout& at, KeyDef& key) {
  at.Number(0, key.number);
  at.Number(2, key.flags);
  at.Flag<int16_t>(4, key.allViews);
  at.Number(6, key.view);
  at.Number(8, key.length);
  at.Array<uint8_t>(10, 12, key.segments);
  at.Text(20, key.name);
  at.Next(28);
}

void Describe(Layout& at, ViewDef& view) {
  at.Next(68);
  at.Unused(76, kSlotSize);  // the file's trigger table, once loaded
  at.Number(84, view.number);
  at.Number(86, view.flags);
  at.Number(87, view.separator);
  at.Number(88, view.fixedLength);
  at.Number(90, view.firstVariableField);
  at.Number(92, view.headerLength);
  at.Number(94, view.recordLength);
  at.Number(96, view.defaultKey);
  at.Text(100, view.name);
  at.Chain(108, view.fields);
}

void Describe(Layout& at, TriggerDef& trigger) {
  at.Number(0, trigger.number);
  at.Number(2, trigger.when);
  at.Number(3, trigger.operation);
  at.Code(4, trigger.code);
}

void Describe(Layout& at, StorageDef& storage) {
  constexpr uint16_t kAliasViewBias = 9999;

  at.Number(60, storage.startFlags);
  at.Unused(76, kSlotSize);      // the views, once loaded
  at.Unused(92, 2 * kSlotSize);  // the keys and alias keys, once loaded
  // The list ends where a trigger's number would be zero, so a trigger needs a nonzero number for
  // it and those after it to be read back.
  at.EndedArray(108, storage.triggers);
  at.Number(116, storage.kind);
  at.Number(117, storage.attributes);
  at.Number(118, storage.terminator);
  at.Number(120, storage.fileCode);
  at.Number(122, storage.recordLength);
  at.Number(124, storage.fixedLength);
  at.Number(126, storage.priority);
  at.Number(128, storage.initialSize);
  at.Number(132, storage.expectedRecords);
  at.Text(136, storage.name);
  at.Text(144, storage.defaultName);
  // Alias views are stored as 9999 plus their one-based number, so view 1 becomes 10000. When
  // decoding, the vector is still empty here and only the subtraction after Array acts; when
  // encoding, that subtraction restores the numbers raised here.
  for (uint16_t& view : storage.aliasViews) view += kAliasViewBias;
  at.Array<uint16_t>(152, 156, storage.aliasViews);
  for (uint16_t& view : storage.aliasViews) view -= kAliasViewBias;
}

void Describe(Layout& at, FileDef& file) {
  at.Number(0, file.number);
  at.Number(2, file.flags);
  at.Text(4, file.externalName);
  at.Text(12, file.logicalName);
  at.Pointer(20, file.storage);
  at.Text(36, file.declaredName);
}

namespace {

// The deletion mark, the unique number and the view number.
constexpr size_t kKeyedRecordPrefix = 8;

// The first view opens the record and carries the file's keys.
struct ViewRecord {
  ViewDef first;
  std::vector<ViewDef> others;
  std::vector<KeyDef> keys;
  std::vector<KeyDef> aliasKeys;
};

void Describe(Layout& at, ViewRecord& views) {
  // Shares its base with the view, so the key slots at 28 and 36 fill a gap that ViewDef leaves.
  // Slot 68 is the view's own Next slot, which Next does not mark as taken, so Chain can describe
  // it without a clash.
  kiv::Describe(at, views.first);
  at.Chain(28, views.keys);
  at.Chain(36, views.aliasKeys);
  at.Chain(68, views.others);
}

bool View_Fits(const ViewDef& view, const StorageDef& storage) {
  // firstVariableField may be one past the last field: with five fields, 6 still passes.
  return view.recordLength <= storage.recordLength && view.headerLength <= view.recordLength &&
         view.fixedLength <= view.recordLength &&
         view.firstVariableField <= view.fields.size() + 1 &&
         Items_Fit(view.fields, view.recordLength);
}

bool Complete_Views(StorageDef& storage, const SharedBytes& record) {
  uint16_t number = 0;
  for (ViewDef& view : storage.views) {
    if (!View_Fits(view, storage)) return false;
    view.number = ++number;
    view.record = record;
    view.wholeRecord = Make_Item_Desc(ValueType::Text, view.recordLength);
    view.wholeRecord.displayFlags = kDisplayBinaryText;
  }
  return std::ranges::all_of(
      storage.aliasViews, [&](size_t view) { return view >= 1 && view <= storage.views.size(); });
}

bool Complete_Segment(KeySegment& segment, const StorageDef& storage) {
  segment.item = Make_Item_Desc(segment.Type());
  if (segment.field != 0) {
    if (segment.view == 0 || segment.view > storage.views.size()) return false;
    const ItemDesc* field = storage.views[segment.view - 1].Field(segment.field);
    if (field == nullptr) return false;
    segment.item = *field;
  }
  // The segment's own place wins over the one copied from the field, and the checks below test it
  // against both types and the record's length.
  segment.item.offset = segment.offset;
  segment.item.length = segment.length;
  return segment.length >= Type_Size(segment.Type()) &&
         segment.length >= Type_Size(segment.item.type) &&
         segment.offset + segment.length <= storage.recordLength;
}

bool Complete_Key(KeyDef& key, const StorageDef& storage) {
  size_t length = 0;
  for (KeySegment& segment : key.segments) {
    if (!Complete_Segment(segment, storage)) return false;
    length += segment.length;
  }
  // A key without segments is refused, and so is one shorter than its segments together: lengths 4
  // and 2 need a key.length of at least 6. A view of 0 passes.
  return length != 0 && length <= key.length && key.view <= storage.views.size();
}

bool Complete_Keys(StorageDef& storage) {
  uint16_t number = 0;
  // Numbering runs on from the keys to the alias keys: after three keys, the first alias key is 4.
  for (std::vector<KeyDef>* keys : {&storage.keys, &storage.aliasKeys}) {
    for (KeyDef& key : *keys) {
      key.number = ++number;
      if (!Complete_Key(key, storage)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<FileDef> Decode_File(const Record& record, DecodeBudget& budget) {
  return Layout::Decode<FileDef>(record, budget);
}

Record Encode_File(const FileDef& file) { return Layout::Encode(file); }

bool Decode_Views(const Record& record, StorageDef& storage, DecodeBudget& budget) {
  auto stored = Layout::Decode<ViewRecord>(record, budget);
  if (!stored || storage.fixedLength > storage.recordLength) return false;
  if (storage.kind == StorageKind::Keyed && storage.recordLength < kKeyedRecordPrefix) return false;
  storage.views = std::move(stored->others);
  storage.views.insert(storage.views.begin(), std::move(stored->first));
  storage.keys = std::move(stored->keys);
  storage.aliasKeys = std::move(stored->aliasKeys);
  // Views are checked before keys, because a key segment copies the description of a view's field.
  return Complete_Views(storage, record.body) && Complete_Keys(storage);
}

Record Encode_Views(const StorageDef& storage) {
  const std::vector<ViewDef>& views = storage.views;
  // For a storage without views at(0) throws, and braced values are evaluated from left to right,
  // so it does so before std::next steps past begin().
  return Layout::Encode(ViewRecord{
      views.at(0), {std::next(views.begin()), views.end()}, storage.keys, storage.aliasKeys});
}

}  // namespace kiv

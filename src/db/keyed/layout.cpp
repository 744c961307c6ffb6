/*
 * Translates declared files, views and keys into the definitions the keyed-file engine works with,
 * and converts records between the view's buffer and their stored form. The definition, the field
 * table and the description are built from the first view, so a file needs at least one. Packing
 * and unpacking share one layout taken from the view and must agree on it. View_Key_Start and
 * Set_View_Words also belong together: the zero word that one writes into a record is the key
 * start that the other returns for searching.
 */
#include "db/keyed/layout.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/paths.h"
#include "qz/base/text_compare.h"
#include "qz/values/record_text.h"

namespace kiv {
namespace {

constexpr size_t kViewWordLength = 4;
constexpr char kPackedPadding = 'f';

// The types of the stored field table.
enum EngineType : uint16_t {
  kUntypedField = 0,
  kByteField = 24,
  kInt16Field = 33,
  kUInt16Field = 41,
  kInt32Field = 51,
  kUInt32Field = 59,
  kFloatField = 91,
  kDoubleField = 103,
  kFixedTextField = 144,
  kTextField = 146,
};

// Dates, times and numeric text are stored as fixed text, other text as kTextField. A type not
// listed becomes untyped rather than an error.
EngineType Engine_Type_Of(ValueType type) {
  switch (type) {
    case ValueType::Byte: return kByteField;
    case ValueType::UInt16: return kUInt16Field;
    case ValueType::Int16: return kInt16Field;
    case ValueType::UInt32: return kUInt32Field;
    case ValueType::Int32: return kInt32Field;
    case ValueType::Float: return kFloatField;
    case ValueType::Double: return kDoubleField;
    case ValueType::NumericText:
    case ValueType::Date:
    case ValueType::Time: return kFixedTextField;
    case ValueType::Alphabetic:
    case ValueType::Text: return kTextField;
    default: return kUntypedField;
  }
}

std::string Stored_Field_Name(std::string_view name) {
  std::string stored(name);
  // Only the first character changes: "_REC_CODE_" is stored as "RREC_CODE_". The structure check
  // compares stored names with names made here, so changing this would make existing files differ.
  if (name == "_REC_CODE_" || name == "_REC_CODE_AUX_") stored[0] = 'R';
  return stored;
}

isam::Index Index_Of_Key(const KeyDef& key) {
  isam::Index index{
      {}, key.AllowsDuplicates(), static_cast<uint8_t>(key.flags & KeyDef::kEngineType)};
  for (const KeySegment& segment : key.segments) {
    const isam::SegmentMode mode =
        Segment_Mode(segment.Type(), (segment.flags & KeySegment::kCaseFolded) != 0,
                     (segment.flags & KeySegment::kSigned) != 0);
    index.segments.push_back({segment.offset, segment.length, mode, segment.IsDescending()});
  }
  return index;
}

std::string Layout_Resource() {
  constexpr uint32_t kResourceType = 65537;
  constexpr int32_t kNextResourceNumber = -1;
  constexpr size_t kTextLength = 32020;
  return ByteWriter()
      .U32(kResourceType)
      .I32(kNextResourceNumber)
      .PaddedText("DodoVersion=1.0", kTextLength)
      .Take();
}

PackedLayout Packed_Layout_Of(const ViewDef& view) {
  return {view.fields, view.firstVariableField, view.fixedLength, view.separator};
}

}  // namespace

uint32_t Unique_Number_Of(std::string_view record) {
  return ByteReader(record).Seek(kUniqueNumberOffset).U32();
}

uint16_t View_Number_Of(std::string_view record) {
  return ByteReader(record).Seek(kViewNumberOffset).U16();
}

// The extension is matched without regard to case, so "stock.DAT" and "stock" both give
// "stock.dat" and "stock.idx".
isam::Pair Pair_Named(std::string_view name) {
  constexpr std::string_view kDataExtension = ".dat";
  if (Ends_With_No_Case(name, kDataExtension)) name.remove_suffix(kDataExtension.size());
  const std::string stem(name);
  return {Native_Path(stem + ".dat"), Native_Path(stem + ".idx")};
}

// Case folding wins over the type. The range test relies on the order in which ValueType lists its
// integer types, and signedText matters only for NumericText.
isam::SegmentMode Segment_Mode(ValueType type, bool caseFolded, bool signedText) {
  if (caseFolded) return isam::SegmentMode::UpperCase;
  if (type >= ValueType::UInt16 && type <= ValueType::Int32) return isam::SegmentMode::Unsigned;
  if (type == ValueType::Float || type == ValueType::Double) return isam::SegmentMode::Real;
  return type == ValueType::NumericText && signedText ? isam::SegmentMode::SignedText
                                                      : isam::SegmentMode::Bytes;
}

isam::Definition Build_Definition(const StorageDef& file) {
  isam::Definition definition;
  definition.variableLength = file.views.front().IsVariableLength();
  // For variable-length files this is the length of the fixed part, not of the longest record.
  definition.recordLength = definition.variableLength ? file.fixedLength : file.recordLength;
  for (const KeyDef& key : file.keys) definition.indexes.push_back(Index_Of_Key(key));
  // Added last, so the declared keys keep the same positions here as in file.keys.
  definition.indexes.push_back(isam::Index::BySerial(kUniqueNumberOffset));
  return definition;
}

// Field numbers start at 1 and the walk ends at the first null. The two leading entries cover the
// first 6 bytes of the record.
isam::FieldTable Build_Field_Table(const ViewDef& view) {
  isam::FieldTable table = {{"DelMark", kUInt16Field, 2}, {"UniqueNumber", kUInt32Field, 4}};
  for (size_t number = 1; const ItemDesc* field = view.Field(number); ++number) {
    const ItemDesc* next = view.Field(number + 1);
    // Of neighbouring fields that begin at the same offset only the last is entered. With offsets
    // 8, 8 and 12, the first field is dropped and the other two are kept.
    if (next != nullptr && next->offset == field->offset) continue;
    table.push_back(
        {Stored_Field_Name(field->name), Engine_Type_Of(field->type), Item_Storage_Length(*field)});
  }
  return table;
}

isam::Description Build_Description(const StorageDef& file) {
  constexpr uint16_t kHeaderItem = 1;
  constexpr uint16_t kHeaderValue = 17;
  return {Build_Field_Table(file.views.front()),
          ByteWriter().U16(kHeaderItem).U16(kHeaderValue).Take(),
          {Layout_Resource()}};
}

// There are three cases. A key starting with the view number gives that number; a key not shared
// by all views whose first segment is 4 bytes long gives four zero bytes, the record's own view
// word; any other key gives nothing to tell views apart by.
std::string View_Key_Start(const KeyDef& key, const ViewDef& view) {
  if (key.segments.empty()) return {};
  const KeySegment& first = key.segments.front();
  if (first.offset == kViewNumberOffset && first.length == sizeof view.number)
    return ByteWriter().U16(view.number).Take();
  return std::string(!key.allViews && first.length == kViewWordLength ? kViewWordLength : 0, '\0');
}

std::string Pack_View_Record(const StorageDef& file, const RecordView& view) {
  const std::string_view record = view.Bytes().substr(0, view.def.recordLength);
  std::string stored = view.def.IsVariableLength()
                           ? Pack_Record_Text(record, Packed_Layout_Of(view.def))
                           : std::string(record);
  // Short records are filled up to the fixed length: 40 bytes with a fixed length of 64 gain 24
  // padding characters. Longer ones are not cut.
  if (stored.size() < file.fixedLength) stored.resize(file.fixedLength, kPackedPadding);
  return stored;
}

RuntimeError Unpack_Engine_Record(RecordView& view, std::string_view stored) {
  view.currentLength = static_cast<uint16_t>(stored.size());
  if (!view.def.IsVariableLength()) {
    view.Assign(stored);
    return RuntimeError::None;
  }
  // The variable-length path clears the view before unpacking, so text from the previous record
  // does not linger. Only this path can return an error.
  view.Clear();
  return Unpack_Record_Text(view.record.first(view.def.recordLength), stored,
                            Packed_Layout_Of(view.def));
}

// With views 1, 2 and 3, a record of view 2 and unique number 57, the words at offsets 8, 12 and
// 16 become 57, 0 and 57.
void Set_View_Words(std::string& stored, const StorageDef& file, const ViewDef& view,
                    uint32_t uniqueNumber) {
  // Words may lie only in the fixed part, since the packed fields after it would be overwritten.
  // With room for 16 bytes, the words at 8 and 12 fit and the third is left out.
  const size_t room =
      view.IsVariableLength() ? std::min<size_t>(view.fixedLength, stored.size()) : stored.size();
  size_t offset = kKeyedHeaderLength;
  for (const ViewDef& owner : file.views) {
    if (offset + kViewWordLength > room) return;
    Store<uint32_t>(stored.data() + offset, owner.number == view.number ? 0 : uniqueNumber);
    offset += kViewWordLength;
  }
}

}  // namespace kiv

#include "builder/files.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "builder/program_builder.h"
#include "platform/code_page.h"

namespace kiv::builder {
namespace {

// Hidden parts of a keyed record. With variable length, a word for each view follows the number.
constexpr uint16_t kViewNumberOffset = 6;
constexpr uint16_t kViewWordsOffset = 8;
constexpr uint16_t kViewWordSize = 4;
constexpr uint16_t kTieBreakLength = 4;

constexpr uint8_t kVariableLengthFlag = 0x02;
constexpr char kFieldSeparator = '`';
constexpr uint16_t kTextSegment = 0x2000;

ViewDef Make_View(TextPool& texts, const ViewSpec& spec, uint16_t headerLength,
                  bool variableLength) {
  Area record(texts, headerLength);
  for (const Item& field : spec.fields) record.Place(field);

  ViewDef view;
  view.name = From_Utf8(spec.name);
  view.fields = record.Placed();
  view.headerLength = headerLength;
  view.recordLength = static_cast<uint16_t>(record.Size());
  view.fixedLength = view.recordLength;
  if (!variableLength) return view;

  view.flags = kVariableLengthFlag;
  view.separator = kFieldSeparator;
  view.firstVariableField = static_cast<uint16_t>(view.fields.size() + 1);
  if (!spec.firstVariableField.empty()) {
    view.firstVariableField = Item_Number(view.fields, spec.firstVariableField);
    view.fixedLength = static_cast<uint16_t>(view.Field(view.firstVariableField)->offset);
  }
  return view;
}

KeySegment Hidden_Segment(size_t offset, ValueType type) {
  KeySegment segment;
  segment.offset = static_cast<uint16_t>(offset);
  segment.length = static_cast<uint16_t>(Type_Size(type));
  segment.typeWord = static_cast<uint16_t>(type);
  return segment;
}

KeySegment Field_Segment(const ViewDef& view, const Segment& spec) {
  KeySegment segment;
  segment.view = view.number;
  segment.field = Item_Number(view.fields, spec.field);
  const ItemDesc& field = *view.Field(segment.field);
  segment.offset = static_cast<uint16_t>(field.offset);
  segment.length = static_cast<uint16_t>(field.length);
  segment.typeWord = field.TypeWord();
  segment.flags = spec.flags;
  if (Is_Text_Type(field.type)) segment.typeWord |= kTextSegment;
  if (field.HasSignPosition()) segment.flags |= KeySegment::kSigned;
  return segment;
}

KeyDef Make_Key(const StorageDef& storage, const KeySpec& spec) {
  const bool keyed = storage.kind == StorageKind::Keyed;
  KeyDef key;
  key.name = From_Utf8(spec.name.empty() ? spec.segments.at(0).field : spec.name);
  key.flags = spec.duplicates ? KeyDef::kDuplicates : 0;
  key.allViews = spec.view == 0;
  key.view = spec.view;
  if (keyed && !key.allViews) {
    key.segments.push_back(
        Hidden_Segment(kViewWordsOffset + kViewWordSize * (spec.view - 1), ValueType::UInt32));
  } else if (keyed && storage.views.size() > 1 && storage.keys.empty()) {
    key.segments.push_back(Hidden_Segment(kViewNumberOffset, ValueType::UInt16));
  }
  const ViewDef& view = storage.views.at(key.allViews ? 0 : spec.view - 1);
  for (const Segment& segment : spec.segments) key.segments.push_back(Field_Segment(view, segment));

  key.length = keyed && spec.duplicates ? kTieBreakLength : 0;
  for (const KeySegment& segment : key.segments) key.length += segment.length;
  return key;
}

}  // namespace

StorageDef Make_Storage(TextPool& texts, StorageKind kind, const std::vector<ViewSpec>& views,
                        const std::vector<KeySpec>& keys) {
  const bool keyed = kind == StorageKind::Keyed;
  const bool variableLength =
      (keyed && views.size() > 1) || !views.at(0).firstVariableField.empty();
  const size_t viewWords = variableLength ? kViewWordSize * views.size() : 0;
  const auto headerLength = static_cast<uint16_t>(keyed ? kViewWordsOffset + viewWords : 0);

  StorageDef storage;
  storage.kind = kind;
  storage.triggers.emplace();
  for (const ViewSpec& spec : views) {
    ViewDef& view =
        storage.views.emplace_back(Make_View(texts, spec, headerLength, variableLength));
    view.number = static_cast<uint16_t>(storage.views.size());
    view.defaultKey = keys.empty() ? 0 : 1;
    storage.recordLength = std::max(storage.recordLength, view.recordLength);
    storage.fixedLength = std::max(storage.fixedLength, view.fixedLength);
  }
  for (const KeySpec& spec : keys) {
    if (!spec.alias && !storage.aliasKeys.empty()) throw std::logic_error("alias keys come last");
    KeyDef key = Make_Key(storage, spec);
    key.number = static_cast<uint16_t>(storage.keys.size() + storage.aliasKeys.size() + 1);
    (spec.alias ? storage.aliasKeys : storage.keys).push_back(std::move(key));
  }
  return storage;
}

KeySpec KeySpec::Named(std::string keyName) const {
  KeySpec key = *this;
  key.name = std::move(keyName);
  return key;
}

KeySpec KeySpec::Duplicates() const {
  KeySpec key = *this;
  key.duplicates = true;
  return key;
}

KeySpec KeySpec::Alias() const {
  KeySpec key = *this;
  key.alias = true;
  return key;
}

KeySpec KeySpec::OfView(uint16_t number) const {
  KeySpec key = *this;
  key.view = number;
  return key;
}

Expr ViewHandle::operator[](std::string_view field) const {
  return Field(Item_Number(fields_, field));
}

Expr ViewHandle::Field(size_t number) const {
  return Expr::Reference({file_, number_, static_cast<uint16_t>(number)}, fields_.at(number - 1));
}

Expr ViewHandle::WholeRecord() const { return Expr::Reference(Ref(), kAnyText); }

FileHandle::FileHandle(ProgramBuilder& program, FileDef& def)
    : ViewHandle(def.number, 1, def.storage.value().views.at(0).fields),
      program_(&program),
      def_(&def) {}

FileHandle::operator Piece() const { return Operands{U8(kFileMarker), U16(Number())}; }

ViewHandle FileHandle::View(size_t number) const {
  return {Number(), static_cast<ViewNumber>(number), Storage().views.at(number - 1).fields};
}

KeyHandle FileHandle::Key(size_t number) const {
  const KeyDef* key = Storage().Key(number);
  if (key == nullptr) throw std::logic_error(fmt::format("there is no key {}", number));
  return {View(key->allViews ? 1 : key->view), static_cast<ViewNumber>(kKeyBase + number)};
}

KeyHandle FileHandle::Key(std::string_view name) const {
  for (size_t number = 1; const KeyDef* key = Storage().Key(number); ++number) {
    if (key->name == From_Utf8(name)) return Key(number);
  }
  throw std::logic_error(fmt::format("no key is called '{}'", name));
}

ViewHandle FileHandle::AddAliasView(uint16_t view) const {
  std::vector<uint16_t>& aliases = Storage().aliasViews;
  aliases.push_back(view);
  return View(view).Renumbered(static_cast<ViewNumber>(kAliasViewBase + aliases.size() - 1));
}

void FileHandle::AddTrigger(TriggerTime when, TriggerOperation operation, const Body& body) const {
  CodeRef code = program_->Compile(body);
  std::vector<TriggerDef>& triggers = Storage().triggers.value();
  triggers.push_back(
      {static_cast<uint16_t>(triggers.size() + 1), when, operation, std::move(code)});
  program_->Header().hasTriggers = true;
}

}  // namespace kiv::builder

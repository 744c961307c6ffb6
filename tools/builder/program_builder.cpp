/*
 * Gathers the declarations of a program in memory and hands out handles that refer to them by
 * number, id or reference. Files, groups, events and variables are numbered by their place in
 * their containers, so order of declaration is part of the result and nothing may be removed.
 * Deques and maps hold what handles point into, because adding to them leaves references valid.
 * Bodies run while they are being added, and may declare more themselves.
 */
#include "builder/program_builder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/code_page.h"
#include "qz/program/program.h"

namespace kiv::builder {
namespace {

constexpr uint8_t kIntegerDigits = 18;
constexpr uint8_t kDecimalDigits = 8;

// Resources below the number of messages are the messages' own.
constexpr uint16_t kFirstFreeResource = 256;

}  // namespace

// The start object is made before anything else and so takes the first serial in module 1. Its
// three entries are there even if the program adds no members to them; Start uses a further phase.
ProgramBuilder::ProgramBuilder(std::string name) : name_(std::move(name)) {
  header_.integerDigits = kIntegerDigits;
  header_.decimalDigits = kDecimalDigits;
  const ObjectHandle start = Object(name_, ObjectClass::Program);
  header_.startObject = start.Id();
  for (Phase phase : {Phase::OpenFiles, Phase::CloseFiles, Phase::EndSession}) start.Entry(phase);
}

// --- Data

Expr ProgramBuilder::AddVariable(uint16_t space, Area& area, const Item& item) {
  // Numbers are 16 bits wide and start at 1, so 65535 is the last. Checking before Place keeps a
  // refused item out of the area.
  if (variables_.size() == std::numeric_limits<uint16_t>::max())
    throw std::logic_error("too many variables and temporaries");
  const ItemDesc& desc = variables_.emplace_back(area.Place(item));
  // Globals and temporaries share one numbering: a variable, a temporary and another variable get
  // 1, 2 and 3, though they lie in two areas.
  return Expr::Reference({0, space, static_cast<uint16_t>(variables_.size())}, desc);
}

Expr ProgramBuilder::Variable(const Item& item) {
  return AddVariable(kGlobalSpace, globalArea_, item);
}

// No two expressions share a temporary, so a handler cannot spoil those of the code it interrupts.
Expr ProgramBuilder::Temporary(const ItemDesc& type) {
  // A decimal of no particular size takes the digits from the header, 18 and 8 unless changed. A
  // change through Header() affects just the temporaries made after it.
  const bool anyDecimal = type.type == kAnyDecimal.type && type.length == kAnyDecimal.length;
  const Item item =
      anyDecimal ? Decimal("", header_.integerDigits, header_.decimalDigits) : Item{"", type};
  return AddVariable(kTemporarySpace, temporaryArea_, item);
}

void ProgramBuilder::Persist(const Exprs& variables) {
  // Assigns the whole list, so a later call replaces the earlier one.
  StartObject().Attr().persistents = Assemble({Persistent_List(variables)});
}

uint16_t ProgramBuilder::Event(bool broadcast) {
  eventFlags_.push_back(broadcast ? kEventBroadcast : 0);
  return static_cast<uint16_t>(eventFlags_.size());
}

uint16_t ProgramBuilder::Resource() {
  // Matters on the first call alone, which returns 256; the next returns 257. The counter stays
  // one past the last number given out, which is the count that the header needs.
  resourceCount_ = std::max(resourceCount_, kFirstFreeResource);
  return resourceCount_++;
}

MessageHandle ProgramBuilder::Message(uint16_t number, const Items& items) {
  MessageDef& message = messages_.emplace_back();
  message.number = number;
  // Messages share one area, so this has to be read before the items are placed: after a message
  // with 3 items, the next one starts at item 4.
  message.firstItem = static_cast<uint16_t>(messageArea_.Placed().size() + 1);
  message.firstVariableItem = message.firstItem;
  message.itemCount = static_cast<uint16_t>(items.size());
  message.areaOffset = messageArea_.Size();
  std::vector<ItemDesc> placed;
  for (const Item& item : items) placed.push_back(messageArea_.Place(item));
  // The growth of the area since areaOffset: from 40 to 64 gives 24.
  message.dataLength = static_cast<uint16_t>(messageArea_.Size() - message.areaOffset);
  return {message, std::move(placed)};
}

FileHandle ProgramBuilder::File(StorageKind kind, std::string_view name,
                                const std::vector<ViewSpec>& views,
                                const std::vector<KeySpec>& keys) {
  FileDef& file = files_.emplace_back();
  file.number = static_cast<FileNumber>(files_.size());
  file.declaredName = file.logicalName = file.externalName = From_Utf8(name);
  file.storage = Make_Storage(texts_, kind, views, keys);
  file.storage->fileCode = file.number;
  return {*this, file};
}

GroupDef& ProgramBuilder::AddGroup(std::string_view name, const ViewHandle& view, uint16_t flags) {
  GroupDef& group = groups_.emplace_back();
  // Group numbers lie above kGroupBase because they stand where a view's number would in a
  // reference.
  group.number = static_cast<ViewNumber>(kGroupBase + groups_.size());
  group.name = From_Utf8(name);
  group.flags = flags;
  group.file = view.Ref().file;
  group.view = view.Ref().space;
  return group;
}

ViewHandle ProgramBuilder::KeyGroup(std::string_view name, const KeyHandle& key,
                                    const Exprs& values) {
  // Without values the group is the whole view in key order and has no expression; with them, the
  // expression holds the values that the key must start with.
  GroupDef& group =
      AddGroup(name, key.view, values.empty() ? GroupDef::kInKeyOrder : GroupDef::kByKeyValue);
  group.keyFile = group.file;
  group.key = key.number;
  if (!values.empty()) group.expression = Assemble({Key_Operands(values)});
  return key.view.Renumbered(group.number);
}

ViewHandle ProgramBuilder::SelectionGroup(std::string_view name, const ViewHandle& view,
                                          const Expr& condition,
                                          const std::vector<Segment>& order) {
  GroupDef& group = AddGroup(name, view, GroupDef::kSelected | GroupDef::kWorkFile);
  group.expression = Expression(condition);
  for (const Segment& segment : order) {
    const OperandRef field = view[segment.field].Ref();
    // Set inside the loop, so an empty order leaves the group unsorted.
    group.flags |= GroupDef::kSorted;
    group.sortFields.push_back(
        {static_cast<uint8_t>(segment.flags), field.file, field.space, field.item});
  }
  return view.Renumbered(group.number);
}

GroupDef& ProgramBuilder::Group(const ViewHandle& group) {
  // Undoes the numbering of AddGroup: kGroupBase + 1 is index 0. A space at or below kGroupBase
  // wraps to a huge index, which at() refuses by throwing.
  return groups_.at(group.Ref().space - kGroupBase - 1);
}

// --- Code

ObjectId ProgramBuilder::NewId() { return Make_Object_Id(module_, ++lastSerial_); }

// The entry has a name but no code until Define; writing the program before that throws.
ProcedureHandle ProgramBuilder::Declare(std::string_view name) {
  const ObjectId id = NewId();
  procedures_[id].name = From_Utf8(name);
  return {id};
}

void ProgramBuilder::Define(ProcedureHandle procedure, const Items& parameters, const Body& body) {
  ProcedureDef& def = Def(procedure);
  Code code(*this, To_Utf8(def.name));
  code.BeginProcedure(procedure, parameters);
  // The locals are read after this call, since the body may add some. `def` stays valid even if
  // the body declares other procedures, as a map does not move its entries.
  body(code);
  def.parameterCount = static_cast<uint32_t>(parameters.size());
  def.locals = code.Locals().Placed();
  def.localsSize = code.Locals().Size();
  def.code = code.End();
}

ProcedureHandle ProgramBuilder::Procedure(std::string_view name, const Items& parameters,
                                          const Body& body) {
  const ProcedureHandle procedure = Declare(name);
  Define(procedure, parameters, body);
  return procedure;
}

void ProgramBuilder::Start(const Body& body) {
  StartObject().On(Phase::Process, Procedure("inicio", body));
}

CodeRef ProgramBuilder::Compile(const Body& body) {
  Code code(*this, name_);
  body(code);
  return code.End();
}

CodeRef ProgramBuilder::Assemble(const Operands& pieces) {
  return CodeRef(Code(*this, name_).Assemble(pieces));
}

uint16_t ProgramBuilder::SourceNumber(std::string_view name) {
  auto source = std::ranges::find(sources_, name);
  // A known name keeps its number. For a new one the iterator is taken from emplace, as growth
  // would make the old one invalid.
  if (source == sources_.end()) source = sources_.emplace(source, name);
  return static_cast<uint16_t>(source - sources_.begin() + 1);
}

// --- Objects

ObjectHandle ProgramBuilder::Object(std::string_view name, ObjectClass objectClass,
                                    ObjectKind kind) {
  const ObjectId id = NewId();
  ObjectDef& object = objects_[id];
  object.id = id;
  object.name = From_Utf8(name);
  object.objectClass = objectClass;
  object.kind = kind;
  // A menu has none of the three records, an item has attributes and the item record, and other
  // classes have attributes and a container.
  object.hasAttr = objectClass != ObjectClass::Menu;
  object.hasItem = objectClass == ObjectClass::Item;
  object.hasContainer = object.hasAttr && !object.hasItem;
  return {*this, object};
}

ObjectHandle ProgramBuilder::StartObject() { return {*this, objects_.at(header_.startObject)}; }

}  // namespace kiv::builder

#include "builder/objects.h"

#include <algorithm>

#include "builder/program_builder.h"
#include "qz/program/chart_def.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

MemberRef Member(MemberKind kind, uint32_t id, CodeRef code = {}) {
  MemberRef member;
  member.kind = kind;
  member.id = id;
  member.code = std::move(code);
  return member;
}

}  // namespace

ObjectHandle::operator Piece() const { return Operands{U8(0), U32(Id())}; }

ObjectAttr& ObjectHandle::Attr() const {
  def_->hasAttr = true;
  return def_->attr;
}

ObjectContainer& ObjectHandle::Container() const {
  def_->hasContainer = true;
  return def_->container;
}

ObjectItem& ObjectHandle::Item() const {
  def_->hasItem = true;
  return def_->item;
}

MenuDef& ObjectHandle::Menu() const {
  if (!def_->menu) def_->menu = std::make_shared<MenuDef>();
  return *def_->menu;
}

ChartDef& ObjectHandle::Chart() const {
  if (!def_->chart) def_->chart = std::make_shared<ChartDef>();
  return *def_->chart;
}

ObjectHandle ObjectHandle::At(int row, int column, int height, int width) const {
  ObjectAttr& attr = Attr();
  attr.row = static_cast<int16_t>(row);
  attr.column = static_cast<int16_t>(column);
  attr.height = static_cast<int16_t>(height);
  attr.width = static_cast<int16_t>(width);
  return *this;
}

ObjectHandle ObjectHandle::Shows(const Expr& value) const {
  Attr().value = program_->Expression(value);
  Attr().lookFlags |= ObjectAttr::kHasValueOperand;
  return *this;
}

ObjectHandle ObjectHandle::Says(std::string_view text) const {
  Attr().value = program_->Assemble({ZeroTerminated(text)});
  return *this;
}

ObjectHandle ObjectHandle::BoundTo(const ViewHandle& view) const {
  Container().boundFile = view.Ref().file;
  Container().boundView = view.Ref().space;
  return *this;
}

PhaseEntry& ObjectHandle::Entry(Phase phase) const {
  std::vector<PhaseEntry>& phases = def_->phases;
  const auto place = std::ranges::find_if(
      phases, [phase](const PhaseEntry& entry) { return entry.phase >= phase; });
  if (place != phases.end() && place->phase == phase) return *place;
  return *phases.insert(place, {phase, {}});
}

ObjectHandle ObjectHandle::Add(const ObjectHandle& child, Phase phase) const {
  Entry(phase).members.push_back(Member(MemberKind::Child, child.Id()));
  return *this;
}

ObjectHandle ObjectHandle::On(Phase phase, const Body& body) const {
  CodeRef code = program_->Compile(body);
  Entry(phase).members.push_back(Member(MemberKind::Procedure, 0, std::move(code)));
  return *this;
}

ObjectHandle ObjectHandle::On(Phase phase, ProcedureHandle procedure) const {
  Entry(phase).members.push_back(Member(MemberKind::Procedure, procedure.id));
  return *this;
}

ObjectHandle ObjectHandle::OnDefault(Phase phase) const {
  Entry(phase).members.push_back(Member(MemberKind::PhaseFunction, static_cast<uint32_t>(phase)));
  return *this;
}

ObjectHandle ObjectHandle::OnKey(uint16_t keyCode, const Body& body) const {
  KeyEntry entry{.keyCode = keyCode, .procedure = program_->Compile(body)};
  switch (def_->objectClass) {
    case ObjectClass::Item: Item().keys.push_back(std::move(entry)); break;
    case ObjectClass::Menu: Menu().keys.push_back(std::move(entry)); break;
    default: Container().keys.push_back(std::move(entry)); break;
  }
  return *this;
}

Piece Object_Named(const Expr& name) { return Flagged(name); }

Expr MessageHandle::operator[](std::string_view item) const {
  const int index = Item_Number(items_, item) - 1;
  return Expr::Reference({0, kMessageSpace, static_cast<uint16_t>(def_->firstItem + index)},
                         items_[index]);
}

}  // namespace kiv::builder

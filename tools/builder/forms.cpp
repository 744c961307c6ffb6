#include "builder/forms.h"

#include <algorithm>
#include <stdexcept>

namespace kiv::builder {
namespace {

constexpr uint16_t kGroupBoxFlag = 0x0040;
constexpr int kFormRow = 4;
constexpr int kFormColumn = 12;

// Options of the window statements.
constexpr int kEndOfOptions = 0;
constexpr int kAttachMenuOption = 1;
constexpr int kModalOption = 5;
constexpr int kDeferredOption = 9;

bool Is_Separator_Member(const MemberRef& member) { return member.kind != MemberKind::Procedure; }

void Emit_Opening(Code& code, Opcode opcode, const ObjectHandle& form, Opening opening) {
  Operands operands{form};
  if (opening.withMenu) operands.push_back(U8(kAttachMenuOption));
  if (opening.modal) operands.push_back(U8(kModalOption));
  if (opening.deferred) operands.push_back(U8(kDeferredOption));
  operands.push_back(U8(kEndOfOptions));
  code.EmitBranching(opcode, std::move(operands));
}

ObjectHandle Checked_If(const ObjectHandle& button, const Expr& checked) {
  constexpr uint16_t kHasCheckCondition = 0x0002;
  button.Item().displayFlags |= kHasCheckCondition;
  button.Item().checkCondition = button.Program().Expression(checked);
  return button;
}

FormHandle Titled(const FormHandle& container, const Expr& title) {
  container.Attr().title = container.Program().Expression(title);
  return container;
}

}  // namespace

FormHandle Form(ProgramBuilder& program, std::string_view name, const Expr& title, int height,
                int width) {
  const FormHandle form(program.Object(name, ObjectClass::Container, ObjectKind::Window));
  form.At(kFormRow, kFormColumn, height, width).Container();
  return Titled(form, title);
}

FormHandle Unplaced(const FormHandle& form) {
  form.Attr().row = form.Attr().column = 0;
  return form;
}

ObjectHandle FormHandle::Control(ObjectKind kind, int row, int column,
                                 std::string_view name) const {
  const ObjectHandle item = Program().Object(name, ObjectClass::Item, kind).At(row, column);
  item.Item();
  Add(item);
  return item;
}

FormHandle FormHandle::Part(ObjectKind kind, int row, int column, int height, int width,
                            std::string_view name) const {
  const FormHandle part(Program().Object(name, ObjectClass::Container, kind));
  part.At(row, column, height, width).Container();
  Add(part);
  return part;
}

ObjectHandle FormHandle::Label(int row, int column, std::string_view text) const {
  return Control(ObjectKind::Literal, row, column).Says(text);
}

ObjectHandle FormHandle::Value(int row, int column, const Expr& value) const {
  return Control(ObjectKind::Literal, row, column).Shows(value);
}

ObjectHandle FormHandle::Field(int row, int column, const Expr& variable) const {
  return Control(ObjectKind::Field, row, column).Shows(variable);
}

ObjectHandle FormHandle::Button(int row, int column, std::string_view caption, int width) const {
  return Control(ObjectKind::PushButton, row, column).At(row, column, 0, width).Says(caption);
}

ObjectHandle FormHandle::CheckBox(int row, int column, std::string_view caption,
                                  const Expr& checked) const {
  return Checked_If(Control(ObjectKind::CheckBox, row, column).Says(caption), checked);
}

ObjectHandle FormHandle::RadioButton(int row, int column, std::string_view caption,
                                     const Expr& checked) const {
  return Checked_If(Control(ObjectKind::RadioButton, row, column).Says(caption), checked);
}

FormHandle FormHandle::GroupBox(int row, int column, int height, int width,
                                const Expr& title) const {
  const FormHandle box = Part(ObjectKind::None, row, column, height, width);
  box.Container().flags0 |= kGroupBoxFlag;
  return Titled(box, title);
}

FormHandle FormHandle::Tabs(int row, int column, int height, int width) const {
  const FormHandle tabs = Part(ObjectKind::TabContainer, row, column, height, width);
  tabs.Part(ObjectKind::TabStrip, 1, 1);
  return tabs;
}

FormHandle FormHandle::Page(const Expr& title, std::string_view name) const {
  return Titled(Part(ObjectKind::Window, 1, 1, 0, 0, name), title);
}

ObjectHandle FormHandle::TabStrip() const {
  const MemberRef* strip = Def().FindMember(Phase::Display, MemberKind::Child);
  if (Def().kind != ObjectKind::TabContainer || strip == nullptr) {
    throw std::logic_error("only a tab container has a strip");
  }
  return Program().ObjectById(strip->id);
}

FormHandle FormHandle::WithMenu(const ObjectHandle& menu) const {
  Container().linkedObject = menu.Id();
  return *this;
}

FormHandle FormHandle::OpenAtStart() const {
  // An entry of its own, because a phase ends with the first window that it opens.
  const ObjectHandle start = Program().StartObject();
  start.Entry(Phase::Process);
  std::vector<PhaseEntry>& phases = start.Def().phases;
  phases.insert(std::ranges::upper_bound(phases, Phase::Process, {}, &PhaseEntry::phase),
                {Phase::Process, {{.kind = MemberKind::Child, .id = Id()}}});
  return *this;
}

ObjectHandle Before(const ObjectHandle& object, Phase phase, const Body& body) {
  std::vector<MemberRef>& members = object.On(phase, body).Entry(phase).members;
  const auto added = members.end() - 1;
  std::rotate(std::find_if(members.begin(), added, Is_Separator_Member), added, members.end());
  return object;
}

ObjectHandle After(const ObjectHandle& object, Phase phase, const Body& body) {
  if (!object.Def().FindMember(phase, MemberKind::PhaseFunction)) object.OnDefault(phase);
  return object.On(phase, body);
}

ObjectHandle HiddenIf(const ObjectHandle& object, const Expr& condition) {
  object.Attr().hideCondition = object.Program().Expression(condition);
  object.Attr().conditionFlags |= ObjectAttr::kHasHideCondition;
  return object;
}

ObjectHandle EnabledIf(const ObjectHandle& object, const Expr& condition) {
  object.Attr().enableCondition = object.Program().Expression(condition);
  object.Attr().conditionFlags |= ObjectAttr::kHasEnableCondition;
  return object;
}

ObjectHandle Labelled(const ObjectHandle& object, uint16_t label) {
  object.Attr().label = label;
  return object;
}

ObjectHandle RedisplayedOn(const ObjectHandle& container, uint16_t event) {
  container.Container().events.push_back(event);
  return container;
}

void Display(Code& code, const ObjectHandle& form, Opening opening) {
  Emit_Opening(code, Opcode::Display, form, opening);
}

void Accept(Code& code, const ObjectHandle& form, Opening opening) {
  Emit_Opening(code, Opcode::Accept, form, opening);
}

void Modify(Code& code, const ObjectHandle& form, Opening opening) {
  Emit_Opening(code, Opcode::Modify, form, opening);
}

void Refresh(Code& code, const ObjectHandle& form) {
  Emit_Opening(code, Opcode::RefreshObject, form, {});
}

void CloseForm(Code& code, const ObjectHandle& form, bool atOnce) {
  code.Emit(Opcode::CloseObject, {U8(atOnce), form});
}

}  // namespace kiv::builder

#include "builder/fields.h"

namespace kiv::builder {
namespace {

constexpr uint8_t kListHeader = 14;
constexpr uint16_t kCaptureEntry = 1;
constexpr uint16_t kUpdateEntry = 2;

Piece Clause(uint8_t kind, Operands body) { return Operands{U8(kind), Sized(std::move(body))}; }

Piece With_Further_Parts(Piece clause, const ListOption& option) {
  Operands parts{std::move(clause)};
  if (option.description) parts.push_back(Clause(kListDescription, {*option.description}));
  if (option.stored) parts.push_back(Clause(kListCondition, {*option.stored}));
  return parts;
}

Operands Clauses_Of(const std::vector<ListOption>& options) {
  Operands clauses;
  for (const ListOption& option : options) clauses.push_back(Listed(option));
  return clauses;
}

CodeRef Assemble_List(ProgramBuilder& program, Operands clauses) {
  clauses.push_back(U8(kEndOfList));
  return program.Assemble(clauses);
}

}  // namespace

Piece Listed(const ListOption& option) {
  return With_Further_Parts(Clause(kListValue, {option.value}), option);
}

Piece ListedFrom(const ViewHandle& view, const ListOption& ofEachRecord) {
  const Operands body{U16(view.Ref().file), U16(view.Ref().space), U8(0),
                      Sized({ofEachRecord.value})};
  return With_Further_Parts(Clause(kListFromFile, body), ofEachRecord);
}

Piece ListHeader(const Expr& lines) { return Operands{Clause(kListHeader, {}), Listed({lines})}; }

FieldHandle FieldHandle::With(uint16_t ObjectItem::*word, uint16_t bits) const {
  Item().*word |= bits;
  return *this;
}

FieldHandle FieldHandle::Picture(const Expr& picture) const {
  Item().picture = Program().Expression(picture);
  return With(&ObjectItem::inputFlags, field::kHasPicture);
}

FieldHandle FieldHandle::Required() const {
  return With(&ObjectItem::inputFlags, field::kRequired);
}

FieldHandle FieldHandle::UpperCase() const {
  return With(&ObjectItem::modeFlags, field::kUpperCase);
}

FieldHandle FieldHandle::Lines(int height, int width) const {
  At(Attr().row, Attr().column, height, width);
  return With(&ObjectItem::displayFlags, field::kMultiLine);
}

FieldHandle FieldHandle::Initially(const Expr& value) const {
  Item().initialValue = Program().Expression(value);
  return With(&ObjectItem::checkFlags, field::kHasInitialValue);
}

FieldHandle FieldHandle::Between(const Expr& low, const Expr& high) const {
  Item().ranges = Assemble_List(Program(), {Clause(kListValue, {low}), Clause(kListValue, {high})});
  return With(&ObjectItem::checkFlags, field::kChecksRanges);
}

FieldHandle FieldHandle::Tip(const Expr& text) const {
  Item().tip = Program().Assemble({Composite_Text({text})});
  return With(&ObjectItem::inputFlags, field::kHasTip);
}

FieldHandle FieldHandle::Validated(const Body& procedure) const {
  Item().validationProcedure = Program().Compile(procedure);
  return With(&ObjectItem::checkFlags, field::kHasValidationProcedure);
}

FieldHandle FieldHandle::OnChange(const Body& procedure) const {
  Item().changeProcedure = Program().Compile(procedure);
  return With(&ObjectItem::checkFlags, field::kHasChangeProcedure);
}

FieldHandle FieldHandle::List(const std::vector<ListOption>& options) const {
  return ListOf(Clauses_Of(options));
}

FieldHandle FieldHandle::ListOf(Operands clauses) const {
  Item().options = Assemble_List(Program(), std::move(clauses));
  return With(&ObjectItem::checkFlags, field::kListField);
}

FieldHandle FieldHandle::ShowingDescriptions() const {
  return With(&ObjectItem::displayFlags, field::kListShowsDisplay | field::kEditShowsDisplay);
}

FieldHandle FieldHandle::Searching(int tooFew) const {
  Item().minTypedCharacters = static_cast<uint16_t>(tooFew);
  return With(&ObjectItem::displayFlags, field::kSearchMode)
      .With(&ObjectItem::listFlags, field::kListFilters);
}

FieldHandle FieldHandle::Spin(const std::vector<ListOption>& options) const {
  if (!options.empty()) {
    Item().options = Assemble_List(Program(), Clauses_Of(options));
    With(&ObjectItem::checkFlags, field::kChecksOptions);
  }
  return With(&ObjectItem::modeFlags, field::kHasSpin);
}

FieldHandle Entry(const FormHandle& form, int row, int column, const Expr& variable) {
  return FieldHandle(form.Field(row, column, variable))
      .With(&ObjectItem::inputFlags,
            kCaptureEntry << field::kCaptureModeShift | kUpdateEntry << field::kUpdateModeShift);
}

}  // namespace kiv::builder

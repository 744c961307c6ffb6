#include "builder/desktop.h"

#include "kiv/controls/label/label_flags.h"

namespace kiv::builder {
namespace {

constexpr int kRawColourCode = 9;
constexpr char kTipSecondsItem = '=';

Piece Coded(EffectCode code, Operands operands = {}) {
  operands.insert(operands.begin(), U8(static_cast<int>(code)));
  return operands;
}

Piece Step(const Piece& look, double seconds) {
  return Operands{look, Coded(EffectCode::Duration, {seconds}), Coded(EffectCode::StepComplete)};
}

ObjectHandle Tipped(const ObjectHandle& item, const Operands& text) {
  item.Item().tip = item.Program().Assemble(text);
  item.Item().inputFlags |= label_flags::kHasTip;
  if (item.Def().kind == ObjectKind::Literal) item.Item().displayFlags |= label_flags::kFramed;
  return item;
}

}  // namespace

MenuHandle ToolBarMenu(ProgramBuilder& program, std::string_view name) {
  const MenuHandle menu = Menu(program, name);
  menu.Def().kind = ObjectKind::ToolBar;
  return menu;
}

FormHandle DockedToolBar(const FormHandle& form, const MenuHandle& menu, uint16_t edge) {
  const FormHandle bar = form.Part(ObjectKind::ToolBar, 1, 1);
  bar.Attr().menuId = menu.Id();
  bar.Attr().lookFlags |= tool_bar_flags::kDocked | edge;
  bar.Attr().modeFlags |= tool_bar_flags::kFlat;
  return bar;
}

FormHandle TickerBand(const FormHandle& form, int row, int column, int width,
                      const Expr& pixelsPerSecond) {
  const FormHandle ticker = form.Part(ObjectKind::Ticker, row, column, 1, width);
  ticker.Container().speed = form.Program().Expression(pixelsPerSecond);
  return ticker;
}

FormHandle ForEachOf(const FormHandle& ticker, const ViewHandle& view) {
  return FormHandle(ticker.Part(ObjectKind::Block, 1, 1).BoundTo(view));
}

ObjectHandle WithTip(const ObjectHandle& item, const Expr& text) {
  return Tipped(item, {Composite_Text({text})});
}

ObjectHandle WithCustomTip(const ObjectHandle& item, const Exprs& parts, int seconds) {
  item.Item().checkFlags |= label_flags::kMarkupTip;
  return Tipped(item, {U8(kTipSecondsItem), seconds, Composite_Text(parts)});
}

ObjectHandle WithEffects(const ObjectHandle& item, Operands clauses) {
  clauses.push_back(U8(kEndOfOperands));
  item.Item().effects = item.Program().Assemble(clauses);
  item.Item().listFlags |= label_flags::kHasEffects;
  return item;
}

Piece EffectPart(EffectClause clause, Operands operands) {
  return Operands{U8(static_cast<int>(clause)), Sized(std::move(operands))};
}

Piece EffectColourList(const Exprs& colours) {
  Operands list;
  for (const Expr& colour : colours)
    list.emplace_back(Operands{U8(kRawColourCode), Inline(colour)});
  list.push_back(U8(kEndOfList));
  return list;
}

void Effect(Code& code, Operands codes, EffectReplacement replacement,
            const std::optional<Piece>& recordClause) {
  code.Emit(Opcode::Effect,
            {U8(static_cast<int>(replacement)), U8(recordClause.has_value()),
             recordClause.value_or(Operands{}), std::move(codes), Coded(EffectCode::Register)});
}

Piece BlinkStep(double seconds) { return Step(Coded(EffectCode::Blink), seconds); }

Piece ColourStep(const Exprs& colours, double seconds) {
  return Step(Coded(EffectCode::Colours, {EffectColourList(colours)}), seconds);
}

Piece EndStep() { return Step(Coded(EffectCode::End), 0); }

Piece OnLabel(uint16_t label) { return Coded(EffectCode::Target, {U16(label)}); }

Piece Repeated() { return Coded(EffectCode::Repeat); }

Piece Until(const Expr& condition) { return Coded(EffectCode::Until, {Inline(condition)}); }

Piece AtEnd(Code& code, const Body& body) {
  return Coded(EffectCode::AtEnd, {Sized({Bytes(code.Program().Compile(body).Bytes())})});
}

void SaveWindows(Code& code, const Expr& file, const Block& onFailure) {
  code.EmitBranching(Opcode::SaveRestore, {U8(0), file}, onFailure);
}

void RestoreWindows(Code& code, const Expr& file, const Block& onFailure) {
  code.EmitBranching(Opcode::SaveRestore, {U8(1), file}, onFailure);
}

}  // namespace kiv::builder

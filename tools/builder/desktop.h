// Tool bars, tickers, tips, display effects and the window state file.
//
//   WithEffects(price, {When(price < limit), Blinking()});
//   Effect(code, {BlinkStep(2), OnLabel(7)});
#pragma once

#include "builder/forms.h"
#include "builder/menus.h"
#include "kiv/effects/effect_codes.h"
#include "kiv/tool_bars/tool_bar_flags.h"

namespace kiv::builder {

// --- Tool bars

// A menu that opens as a small window of buttons, or gives a form's tool bar its buttons.
MenuHandle ToolBarMenu(ProgramBuilder& program, std::string_view name);
// Add it before the controls that are to make room for it.
FormHandle DockedToolBar(const FormHandle& form, const MenuHandle& menu,
                         uint16_t edge = tool_bar_flags::kAtTop);

// --- Tickers. What is added to one, with Label and Value, runs through it wherever it is placed.

FormHandle TickerBand(const FormHandle& form, int row, int column, int width,
                      const Expr& pixelsPerSecond = 0);
// A part of a ticker that is shown once for each record.
FormHandle ForEachOf(const FormHandle& ticker, const ViewHandle& view);

// --- Tips. A label gets a frame, without which it shows none.

ObjectHandle WithTip(const ObjectHandle& item, const Expr& text);
// Plain text or markup. With 0 seconds it stays for as long as the pointer does.
ObjectHandle WithCustomTip(const ObjectHandle& item, const Exprs& parts, int seconds = -1);

// --- An item's effects

ObjectHandle WithEffects(const ObjectHandle& item, Operands clauses);
Piece EffectPart(EffectClause clause, Operands operands);
inline Piece When(const Expr& condition) {
  return EffectPart(EffectClause::Condition, {Inline(condition)});
}
inline Piece Blinking() { return U8(static_cast<int>(EffectClause::Blink)); }
// Text, background and frame.
Piece EffectColourList(const Exprs& colours);

// --- Statements

// EFECTO. `codes` are steps, targets and the other pieces below.
void Effect(Code& code, Operands codes, EffectReplacement replacement = EffectReplacement::All,
            const std::optional<Piece>& recordClause = {});
// Without seconds a step goes on until the effect is stopped.
Piece BlinkStep(double seconds = 0);
Piece ColourStep(const Exprs& colours, double seconds = 0);
Piece EndStep();
Piece OnLabel(uint16_t label);
Piece Repeated();
Piece Until(const Expr& condition);
Piece AtEnd(Code& code, const Body& body);

// SALVAR_RECUPERAR
void SaveWindows(Code& code, const Expr& file, const Block& onFailure = {});
void RestoreWindows(Code& code, const Expr& file, const Block& onFailure = {});

}  // namespace kiv::builder

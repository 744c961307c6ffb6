/*
 * Puts the operands of remote queries in their fixed order and passes them to Code with the block
 * or handler that belongs to them. Filters are built beforehand as pieces and joined into a tree,
 * which Request takes over as it stands.
 */
#include "builder/remote.h"

namespace kiv::builder {
namespace {

// Unlike Flagged, puts a 16-bit length between the byte 1 and the value.
Piece Flagged_And_Sized(const std::optional<Expr>& value) {
  return value ? Operands{U8(1), Sized({*value})} : Operands{U8(0)};
}

Piece Condition_Operands(const KeyCondition& condition) {
  return Operands{U8(condition.comparison), Sized({Key_Operands(condition.values)})};
}

Piece Key_Conditions(const std::optional<KeyConditions>& keys) {
  if (!keys) return U8(0);
  // A missing bound is a single 0 byte where its comparison would stand.
  return Operands{U8(1), keys->key.Ref(), Condition_Operands(keys->start),
                  keys->bound ? Condition_Operands(*keys->bound) : U8(0)};
}

}  // namespace

Filter Where(const ViewHandle& view, uint16_t field, char comparison, const Expr& value,
             const std::optional<Expr>& enabled) {
  const OperandRef reference{view.Ref().file, view.Ref().space, field};
  return {{U8('F'), reference, U8(comparison), value, Flagged(enabled)}};
}

// The operator comes before its two operands, so nesting needs no brackets: Both(a, Either(b, c))
// gives Y a O b c.
Filter Both(const Filter& a, const Filter& b) { return {{U8('Y'), a.pieces, b.pieces}}; }

Filter Either(const Filter& a, const Filter& b) { return {{U8('O'), a.pieces, b.pieces}}; }

void Request(Code& code, const Query& query, const Block& onFailure) {
  const Operands destination{U8(1), Sized({"PU"}), U8(1), Sized({"ME00"})};
  // An option that is not set still leaves its 0 byte, which keeps the operands after it in their
  // places.
  code.EmitBranching(
      Opcode::Request,
      {U8('I'), destination, U8(kViewMarker), query.view.Ref(), U8(query.loopback),
       query.alias ? Operands{U8(1), query.alias->Ref()} : Operands{U8(0)},
       Flagged_And_Sized(query.sharedCode), Flagged_And_Sized(query.names), U8(query.emptyFirst),
       U8(query.sendAgain), Flagged_And_Sized(query.pageSize), Key_Conditions(query.keys),
       query.filter ? Operands{U8(1), query.filter->pieces} : Operands{U8(0)},
       Flagged(query.wanted)},
      onFailure);
}

void On_Query(Code& code, QueryEvent event, const Block& handler) {
  // The enumerator's letter is itself the operand byte: Page is sent as 'S'.
  code.EmitHandler(Opcode::Request, {U8(static_cast<char>(event))}, handler);
}

void Next_Page(Code& code, const ViewHandle& view, const Block& onFailure) {
  code.EmitBranching(Opcode::Proceed, {U8(kViewMarker), view.Ref()}, onFailure);
}

void Rebuild_Tables(Code& code, const Block& whenArrived) {
  code.EmitHandler(Opcode::RebuildTables, {U8(0)}, whenArrived);
}

}  // namespace kiv::builder

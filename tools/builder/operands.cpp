/*
 * Builds the operands of statements as trees of Piece values. Numbers, texts and bare references
 * become raw bytes at once, while expressions, labels and sized groups stay in the tree until a
 * Code assembles it. The Locator functions merely describe a record; Lookup turns that description
 * into operands, and Clause puts the view's reference in front.
 */
#include "builder/operands.h"

#include "platform/code_page.h"

namespace kiv::builder {

Piece::Piece(OperandRef reference) {
  ByteWriter bytes;
  reference.Write(bytes);
  content_ = Raw{bytes.Take()};
}

// Keeps the low 8 bits: U8(300) gives the byte 44.
Piece U8(int value) { return Bytes(ByteWriter().U8(static_cast<uint8_t>(value)).View()); }

Piece U16(int value) { return Bytes(ByteWriter().U16(static_cast<uint16_t>(value)).View()); }

Piece U32(uint32_t value) { return Bytes(ByteWriter().U32(value).View()); }

Piece Bytes(std::string_view bytes) { return Piece::Raw{std::string(bytes)}; }

Piece ZeroTerminated(std::string_view utf8) {
  return Bytes(ByteWriter().ZeroTerminated(From_Utf8(utf8)).View());
}

// The length is not worked out here, since the pieces may hold expressions that have no bytes yet;
// the group just carries the mark.
Piece Sized(Operands pieces) { return Piece::Group{.pieces = std::move(pieces), .sized = true}; }

// Presence decides, not the value: an optional that holds 0 still gives the byte 1 and the
// literal.
Piece Flagged(const std::optional<Expr>& value) { return value ? Operands{U8(1), *value} : U8(0); }

Piece Each(const Exprs& values) { return Operands(values.begin(), values.end()); }

Piece Inline(const Expr& value) { return Piece::InlineValue{value}; }

Piece Composite_Text(const Exprs& parts) {
  Operands pieces;
  for (const Expr& part : parts) pieces.push_back(Inline(part));
  pieces.push_back(U8(kEndOfOperands));
  return pieces;
}

Piece Persistent_List(const Exprs& variables) {
  Operands pieces;
  for (const Expr& variable : variables)
    pieces.emplace_back(Operands{U8(kListValue), Sized({U8(0), variable})});
  pieces.push_back(U8(kEndOfList));
  return pieces;
}

Locator Locator::Restoring() const {
  Locator locator = *this;
  locator.restore = true;
  return locator;
}

Locator Locator::Otherwise(const Expr& value) const {
  Locator locator = *this;
  locator.fallback = value;
  return locator;
}

Locator Current() { return {LookupMode::Current}; }
Locator First() { return {LookupMode::First}; }
Locator Last() { return {LookupMode::Last}; }
Locator Previous() { return {LookupMode::Previous}; }
Locator Next() { return {LookupMode::Next}; }
Locator Numbered(const Expr& number) { return {LookupMode::Numbered, {number}}; }
Locator AtPosition(const Expr& position) { return {LookupMode::AtPosition, {position}}; }

Piece Lookup(OperandRef view, const Locator& record) {
  // Key number 0 stands for no key, and the view's own way is taken.
  const LookupWay way = record.key != 0 ? LookupWay::Key : LookupWay::View;
  const LookupFlags flags{.restore = record.restore, .way = way, .mode = record.mode};
  // Relies on the key modes standing together in LookupMode, from KeyEqual to KeyNearest.
  const bool takesKey =
      record.mode >= LookupMode::KeyEqual && record.mode <= LookupMode::KeyNearest;

  Operands block = {U8(flags.Byte()), view};
  if (way == LookupWay::Key) block.emplace_back(OperandRef{view.file, record.key});
  // Key values need their closing 0 byte; a number or a position goes bare, and modes such as
  // First add nothing.
  block.push_back(takesKey ? Key_Operands(record.values) : Each(record.values));
  const Piece fallback =
      record.fallback ? Operands{U8(kLookupHasDefault), Sized({*record.fallback})} : U8(0);
  return Operands{fallback, Sized(block)};
}

Piece Clause(OperandRef view, const Locator& record) {
  return Operands{view, Lookup(view, record)};
}

Piece Key_Operands(const Exprs& values) { return Operands{Each(values), U8(0)}; }

}  // namespace kiv::builder

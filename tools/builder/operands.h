// The pieces from which statements and lists are put together:
//
//   code.Emit(Opcode::Open, {file, U8(0), done});
//   code.Emit(Opcode::Disconnect, {Flagged("CLI1"), U16(0)});
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "builder/expr.h"

namespace kiv::builder {

// A place in one Code. As a piece it is the jump word that leads there.
struct Label {
  size_t index;
};

using Operands = std::vector<Piece>;

// Anything that makes an Expr is an operand; so a plain 5 is a literal, and U8(5) the byte.
class Piece {
 public:
  struct Raw {
    std::string bytes;
  };
  struct InlineValue {
    Expr value;
  };
  struct Group {
    Operands pieces;
    bool sized = false;
  };
  using Content = std::variant<Raw, Expr, InlineValue, Label, Group>;

  template <std::convertible_to<Expr> T>
  Piece(const T& value) : content_(std::in_place_type<Expr>, value) {}
  Piece(Label label) : content_(label) {}
  Piece(OperandRef reference);  // its bare 6 bytes
  Piece(Operands pieces) : content_(Group{std::move(pieces)}) {}
  Piece(Raw raw) : content_(std::move(raw)) {}
  Piece(InlineValue value) : content_(std::move(value)) {}
  Piece(Group group) : content_(std::move(group)) {}

  const Content& Get() const { return content_; }

 private:
  Content content_;
};

Piece U8(int value);
Piece U16(int value);
Piece U32(uint32_t value);
Piece Bytes(std::string_view bytes);
Piece ZeroTerminated(std::string_view utf8);

// The pieces behind their 16-bit length.
Piece Sized(Operands pieces);
// A byte 1 and the value, or a byte 0.
Piece Flagged(const std::optional<Expr>& value);
Piece Each(const Exprs& values);
// A computation normally comes before the statement that uses it. This one runs in an inline block,
// when and if the operand is read.
Piece Inline(const Expr& value);

// Texts joined when they are read, as tips and style names are.
Piece Composite_Text(const Exprs& parts);
// Variables whose values are saved, with a program or with a timer.
Piece Persistent_List(const Exprs& variables);

// Which record of a view a statement or a field means.
struct Locator {
  LookupMode mode = LookupMode::Current;
  Exprs values{};
  ViewNumber key = 0;  // set by KeyHandle
  bool restore = false;
  std::optional<Expr> fallback{};

  // Goes back to the view's former record afterwards.
  [[nodiscard]] Locator Restoring() const;
  // The value of a field whose record is not found.
  [[nodiscard]] Locator Otherwise(const Expr& value) const;
};

Locator Current();
Locator First();
Locator Last();
Locator Previous();
Locator Next();
Locator Numbered(const Expr& number);
Locator AtPosition(const Expr& position);

// The lookup block that finds the record in the view.
Piece Lookup(OperandRef view, const Locator& record);
// The view's reference and that block, as record statements have them.
Piece Clause(OperandRef view, const Locator& record);
Piece Key_Operands(const Exprs& values);

}  // namespace kiv::builder

// Data-entry fields, with their pictures, lists and spins.
//
//   Entry(order, 2, 12, price).Picture("9,999.00").Required();
//   Entry(order, 3, 12, side).List({{"C", "Compra"}, {"V", "Venta"}}).ShowingDescriptions();
//
// They take input while their form is opened with Accept or Modify.
#pragma once

#include <optional>
#include <vector>

#include "builder/forms.h"
#include "kiv/controls/field/field_flags.h"

namespace kiv::builder {

struct ListOption {
  Expr value;
  std::optional<Expr> description{};
  std::optional<Expr> stored{};
};

// Clauses of a list's definition.
Piece Listed(const ListOption& option);
Piece ListedFrom(const ViewHandle& view, const ListOption& ofEachRecord);
// What a search shows until enough is typed.
Piece ListHeader(const Expr& lines);

class FieldHandle : public ObjectHandle {
 public:
  explicit FieldHandle(const ObjectHandle& object) : ObjectHandle(object) {}

  // Sets bits for which there is no method: With(&ObjectItem::inputFlags, field::kAutoAdvance).
  FieldHandle With(uint16_t ObjectItem::*word, uint16_t bits) const;

  FieldHandle Picture(const Expr& picture) const;
  FieldHandle Required() const;
  FieldHandle UpperCase() const;
  FieldHandle Lines(int height, int width) const;
  FieldHandle Initially(const Expr& value) const;
  FieldHandle Between(const Expr& low, const Expr& high) const;
  FieldHandle Tip(const Expr& text) const;
  FieldHandle Validated(const Body& procedure) const;
  FieldHandle OnChange(const Body& procedure) const;

  FieldHandle List(const std::vector<ListOption>& options) const;
  FieldHandle ListOf(Operands clauses) const;
  // In the rows and in the edit.
  FieldHandle ShowingDescriptions() const;
  // The list is read again for what is typed, once that is longer than `tooFew` characters.
  FieldHandle Searching(int tooFew) const;

  // Steps through the options, or without any through the integers.
  FieldHandle Spin(const std::vector<ListOption>& options = {}) const;
};

// It starts blank when the form captures, and with its value when the form modifies.
FieldHandle Entry(const FormHandle& form, int row, int column, const Expr& variable);

}  // namespace kiv::builder

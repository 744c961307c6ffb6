/*
 * Computes an object's row and column from their expressions, one after the other, and during a
 * report lets the object resolve itself afterwards, when both are in place.
 */
#include "qz/interpreter/object_position.h"

#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/object_attr.h"

namespace kiv {
namespace {

void Evaluate_Coordinate(const CodeRef& expression, int16_t& coordinate) {
  if (!expression) return;
  const Evaluated<int> result = Eval_Expr_Short(expression);
  if (Failed(result.error)) {
    // The error is raised but the old coordinate stays, and the other one is evaluated
    // independently of it.
    Raise_Runtime_Error(result.error);
  } else {
    coordinate = static_cast<int16_t>(result.value);
  }
}

}  // namespace

void Resolve_Position(ObjectAttr& attr) {
  Evaluate_Coordinate(attr.rowExpression, attr.row);
  Evaluate_Coordinate(attr.columnExpression, attr.column);
  if (Run_Context().reportDepth > 0) attr.Resolve();
}

}  // namespace kiv

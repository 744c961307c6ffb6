// For statements whose operand errors are a result that their branch word may handle.
#pragma once

#include <optional>
#include <utility>

#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/statement.h"

namespace kiv {

// Reads on after a failure, and keeps the first.
class LenientOperands {
 public:
  template <typename T>
  using Evaluator = Evaluated<T> (*)(CodeCursor&);

  explicit LenientOperands(Statement& statement) : statement_(statement) {}

  template <typename T>
  T Read(Evaluator<T> evaluate) {
    return Keep(evaluate(statement_));
  }

  // Behind a flag byte.
  template <typename T>
  std::optional<T> Flagged(Evaluator<T> evaluate) {
    return statement_.CodeFlag() ? std::optional(Read(evaluate)) : std::nullopt;
  }

  // Behind a length word, by which it is passed whatever happens.
  template <typename Evaluate>
  auto Sized(Evaluate evaluate) {
    CodeCursor operand = statement_.Take(statement_.CodeWord());
    return Keep(evaluate(operand));
  }

  void Note(RuntimeError error) {
    if (!Failed(error_)) error_ = error;
  }
  RuntimeError Error() const { return error_; }

 private:
  template <typename T>
  T Keep(Evaluated<T> evaluated) {
    Note(evaluated.error);
    return std::move(evaluated.value);
  }

  Statement& statement_;
  RuntimeError error_ = RuntimeError::None;
};

}  // namespace kiv

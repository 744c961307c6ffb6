// Calls of built-in functions, as values: Builtin(Fn::Mayuscula, {name}).
#pragma once

#include "builder/operands.h"
#include "qz/program/builtin_function_code.h"

namespace kiv::builder {

using Fn = BuiltinFunctionCode;

// Inside a larger expression the result has the function's own type; As gives it another. Code::Set
// stores it straight into its target, and Code::Do drops it.
Expr Builtin(Fn function, const Operands& operands = {});

// The values as one text.
Expr Join(const Exprs& values);

}  // namespace kiv::builder

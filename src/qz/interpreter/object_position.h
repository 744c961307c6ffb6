// Placing an object whose row or column is computed. Interpreter thread only.
#pragma once

namespace kiv {

struct ObjectAttr;

// Evaluates the position's expressions into the row and column, raising their errors. While a
// report is being produced it also resolves them on the page.
void Resolve_Position(ObjectAttr& attr);

}  // namespace kiv

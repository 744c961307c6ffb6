// A program with an application bar, for the tests of the work area that the bar takes.
#pragma once

#include "builder/forms.h"
#include "builder/program_builder.h"
#include "kiv/forms/window_flags.h"

namespace kiv::builder {

struct AppBarForm {
  Expr edge;  // the variable that names the edge that the bar takes
  FormHandle bar;
};

// A bar 40 pixels high on the program's top edge from its start. The caller opens it at the start,
// after the forms that are to open before it.
inline AppBarForm Add_App_Bar(ProgramBuilder& program) {
  const Expr edge = program.Variable(Decimal("borde", 1, 0));
  const FormHandle bar = Form(program, "barra", "Barra", Pixels(40), 20);
  bar.Container().flags0 |= window_flags::kAppBar;
  bar.Container().flags2 |= window_flags::kHasEdge;
  bar.Container().edge = program.Expression(edge);
  program.Start([edge](Code& code) { code.Set(edge, 2); });
  return {edge, bar};
}

}  // namespace kiv::builder

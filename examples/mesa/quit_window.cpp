// The question that stands between the trader and the end of the day's desk.
#include "builder/buttons.h"
#include "desk.h"

namespace kiv::builder {

Body Ask_To_Quit(Desk& desk) {
  constexpr uint16_t kEventClick = 511;
  const FormHandle question = Unplaced(Form(desk.program, "salir", "Terminar la mesa", 5, 46));
  question.Label(2, 3, "¿Terminar la mesa? También se detienen los precios.");
  question.Button(4, 9, "&Terminar", 12).OnKey(kEventClick, [](Code& code) { code.Finish(); });
  Cancelling(question.Button(4, 25, "&Seguir", 12));
  return [question](Code& code) { Accept(code, question, {.modal = true}); };
}

}  // namespace kiv::builder

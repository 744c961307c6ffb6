/*
 * Builds a fixed window of three labels, the first in the shared title style, and returns it to
 * the caller unplaced.
 */
#include "desk.h"

namespace kiv::builder {

FormHandle About_Window(Desk& desk) {
  const FormHandle about = Unplaced(Form(desk.program, "acerca", "Acerca de la mesa", 7, 40));
  WithFont(about.Label(2, 3, "Mesa de renta fija"), kFormat, kTitleStyle);
  about.Label(4, 3, "Una aplicación de muestra. Los precios son ficticios.");
  about.Label(5, 3, "Pulse Esc para volver.");
  return about;
}

}  // namespace kiv::builder

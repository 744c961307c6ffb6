// The end-of-day report on screen, or a word to the trader on why there is none.
#include "builder/builtins.h"
#include "builder/buttons.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {

Body Show_Closing_Report(Desk& desk) {
  constexpr std::string_view kTemplate = "reportes\\cierre.fr3";
  const ObjectHandle closing = Closing_Report(desk, "PANTALLA");
  // The report program lays the report out from its template. Without one it makes nothing, and
  // only the log would say so.
  const FormHandle notice = Unplaced(Form(desk.program, "sin_cierre", "Cierre del día", 6, 56));
  notice.Label(2, 3, "No se pudo hacer el informe de cierre: falta su plantilla,");
  notice.Label(3, 3, "reportes/cierre.fr3, en la carpeta de la mesa.");
  Accepting(notice.Button(5, 22, "&Aceptar", 12));
  return [closing, notice, kTemplate](Code& code) {
    code.If(
        Builtin(Fn::ExisteArchivo, {kTemplate}) != 0, [&] { ProcessObject(code, closing); },
        [&] { Accept(code, notice, {.modal = true}); });
  };
}

}  // namespace kiv::builder

// A report's description and data, as the main program hands them over.
#pragma once

#include <fmt/format.h>

#include <string>

namespace kiv::test {

inline std::string Campo(std::string_view name, int row, int column, int kind = 0, int width = 10) {
  return fmt::format(
      "<campo><nombre>{}</nombre><ancho>{}</ancho><largo>0</largo><izquierda>{}</izquierda>"
      "<arriba>{}</arriba><tipo>{}</tipo></campo>",
      name, width, column, row, kind);
}

inline std::string Band_Entry(int width) { return Campo("DESCR", 0, 0, 2, width); }

inline std::string Description(std::string_view bands) {
  return fmt::format(
      R"(<?xml version="1.0" encoding="ISO-8859-1" ?><reporte><nombre>ventas</nombre>)"
      "<directorio>data</directorio><nombreUnico>u1</nombreUnico>{}</reporte>",
      bands);
}

// A page header with a picture, and a block of a text and an amount. In Windows-1252.
inline std::string Sales_Description() {
  return Description(
      fmt::format("<tituloPagina>{}{}{}</tituloPagina><bloques><bloque>{}{}{}</bloque></bloques>",
                  Band_Entry(80), Campo("a\xF1o &amp; mes", 1, 1), Campo("logo", 1, 60, 1),
                  Band_Entry(80), Campo("bono", 1, 1), Campo("monto", 1, 30)));
}

inline std::string Sales_Rows(int count) {
  std::string rows = R"("bono";"monto")";
  for (int row = 1; row <= count; ++row)
    rows += fmt::format("\r\n\"CL{:05} <A;\xD1>\";-1,{:03}.50", row, row % 1000);
  return rows;
}

}  // namespace kiv::test

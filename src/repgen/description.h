// The main program's description of a report, from which a first template is made. Texts are UTF-8;
// positions are in the rows and columns of the program's own layout.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv::repgen {

struct DescriptionField {
  std::string nombre;
  std::string largo;
  std::string ancho;
  std::string arriba;
  std::string izquierda;
  std::string tipo;

  // The entry that gives the size of the band itself.
  bool IsBand() const { return tipo == "2"; }
  bool IsText() const { return tipo == "0"; }
};

using FieldList = std::vector<DescriptionField>;

struct DescriptionRecord {
  std::string nombre;
  std::string nombreUnico;
  std::string directorio;
  FieldList titulo;
  FieldList tituloPagina;
  FieldList tituloPaginaPrimero;
  FieldList pie;
  FieldList piePagina;
  FieldList piePaginaUltima;
  FieldList cuerpo;
  std::vector<FieldList> bloques;
};

// Logs why when it cannot be read.
std::optional<DescriptionRecord> Read_Report_Description(const std::string& programPath);

}  // namespace kiv::repgen

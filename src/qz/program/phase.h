// The standard events to which an object can react.
#pragma once

#include <cstdint>

namespace kiv {

enum class Phase : uint16_t {
  None = 0,
  StartSession = 1,  // INICIAR_SESION
  OpenFiles = 2,     // ABRIR_ARCHIVOS
  Process = 3,       // PROCESAR
  CloseFiles = 4,    // CERRAR_ARCHIVOS
  EndSession = 5,    // FINALIZAR_SESION
  Display = 6,       // VISUALIZAR
  Update = 7,        // ACTUALIZAR
  Capture = 8,       // CAPTURAR
  Append = 9,        // AUMENTAR
  Insert = 10,       // INSERTAR
  Modify = 11,       // MODIFICAR
  Delete = 12,       // BORRAR
  Terminate = 13,    // TERMINAR
  Position = 14,     // POSICIONAR
  ObjectMenu = 15,   // MENU_SOBRE_OBJETO
  // Higher numbers belong to reports and forms and have no default action.
};

}  // namespace kiv

// The statements that open, refresh and close windows, and those that reach a control by its label.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/program/object_def.h"

namespace kiv {

// The work that these statements hand to other subsystems, which fill in their own members. A
// statement whose hook is unset fails, except ORDENAR, which then has no grid to tell.
struct WindowStatementHooks {
  // PRESENTAR_OBJETO
  std::function<RuntimeError(const ObjectDef&, uint32_t first, int16_t second)> presentObject;
  // ORDENAR has stored a new order in the object's attributes.
  std::function<void(const ObjectDef&)> applySort;
  // SALVAR_RECUPERAR
  std::function<RuntimeError(std::string_view file)> savePlacements;
  std::function<RuntimeError(std::string_view file)> restorePlacements;
  // TECLA: presses the key, or with 0 types the text. The window and the label may be 0.
  std::function<RuntimeError(uint16_t key, std::string_view text, ObjectId window, uint16_t label)>
      sendKeys;
  // ESPECIFICAR_TECLA
  std::function<std::optional<int>(int row, int column)> keypadKeyAt;
  std::function<bool(int code, std::string_view keyName)> assignKeypadKey;
  std::function<bool(int code, std::string_view keyName, bool shifted)> assignGamePadKey;
};

WindowStatementHooks& Window_Statement_Hooks();

void Register_Window_Statements();
void Register_Object_Statements();

}  // namespace kiv

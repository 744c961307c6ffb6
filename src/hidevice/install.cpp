/*
 * Ties the input devices to the interpreter. Install_Input_Devices sets the hooks through which
 * window statements assign keys, registers the functions that start and stop devices, and adds a
 * shutdown step that stops both kinds. Each way of stopping goes through Input_Device_Stop.
 */
#include "hidevice/install.h"

#include "hidevice/device_keys.h"
#include "hidevice/serial_keypad.h"
#include "hidevice/usb_devices.h"
#include "kiv/window_services/window_statements.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

// A keypad may be on USB or on a serial port, and the caller does not say which, so both are
// stopped. Stopping one that was not started does nothing.
void Input_Device_Stop(DeviceKind kind) {
  Stop_Usb_Device(kind);
  if (kind == DeviceKind::Keypad) Stop_Serial_Keypad();
  Remove_Device_Keys(kind);
}

StatementResult Builtin_INICIAR_KEYPAD(Statement& call) {
  const std::string kind = call.Text();
  const std::string port = call.TextOr("");
  if (kind == "USB") {
    // A failure to start is shown to the user by the callee, and the function still returns 0. Its
    // one error number is for a kind other than exactly "USB" or "SERIAL".
    Start_Usb_Device(DeviceKind::Keypad);
  } else if (kind == "SERIAL") {
    Start_Serial_Keypad(port);
  } else {
    return call.ReturnShort(Error_Number(RuntimeError::UnknownKeypadKind));
  }
  return call.ReturnShort(0);
}

StatementResult Builtin_INICIAR_GAMEPAD(Statement& call) {
  Start_Usb_Device(DeviceKind::GamePad);
  return call.ReturnShort(0);
}

template <DeviceKind kKind>
StatementResult Stop_Device(Statement& call) {
  Input_Device_Stop(kKind);
  return call.ReturnShort(0);
}

}  // namespace

void Install_Input_Devices() {
  WindowStatementHooks& hooks = Window_Statement_Hooks();
  hooks.keypadKeyAt = Keypad_Matrix_Code;
  // Keypads have no shift, so their keys go into the plain slot.
  hooks.assignKeypadKey = [](int code, std::string_view key) {
    return Input_Assign_Key(code, key, DeviceKind::Keypad, /*shifted=*/false);
  };
  hooks.assignGamePadKey = [](int code, std::string_view key, bool shifted) {
    return Input_Assign_Key(code, key, DeviceKind::GamePad, shifted);
  };
  On_Shutdown(ShutdownStep::AfterClosingPhases, [] {
    Input_Device_Stop(DeviceKind::GamePad);
    Input_Device_Stop(DeviceKind::Keypad);
  });

  using enum BuiltinFunctionCode;
  Register_Builtins({
      {IniciarKeypad, "INICIAR_KEYPAD", Builtin_INICIAR_KEYPAD},
      {IniciarGamepad, "INICIAR_GAMEPAD", Builtin_INICIAR_GAMEPAD},
      {DesactivarKeypad, "DESACTIVAR_KEYPAD", Stop_Device<DeviceKind::Keypad>},
      {DesactivarGamepad, "DESACTIVAR_GAMEPAD", Stop_Device<DeviceKind::GamePad>},
  });
}

}  // namespace kiv

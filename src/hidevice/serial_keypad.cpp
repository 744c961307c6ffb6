/*
 * Reads key codes from a keypad on a serial port and posts the keys they stand for. One
 * SerialKeypad exists at a time, and starting another destroys it first. Qt's signals drive it
 * from then on: arriving bytes go through the decoder, and an error closes the port but keeps the
 * object until the next start or stop.
 */
#include "hidevice/serial_keypad.h"

#include <fmt/format.h>

#include <QSerialPort>
#include <memory>

#include "hidevice/decoders.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/paths.h"
#include "platform/win_error.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

class SerialKeypad {
 public:
  bool Open(const fs::path& device) {
    std::error_code ignored;
    if (!fs::is_character_file(device, ignored)) return false;
    port_.setPortName(QString::fromStdString(fs::absolute(device, ignored)));
    port_.setBaudRate(QSerialPort::Baud9600);  // and by default 8 bits, no parity, one stop bit
    if (!port_.open(QIODevice::ReadOnly)) return false;
    // Connected after opening, so a port that fails to open is reported by the return value and
    // not by NoteError as well.
    QObject::connect(&port_, &QSerialPort::readyRead, [this] { Read(); });
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](auto error) { NoteError(error); });
    return true;
  }

 private:
  // Each byte is a report, so an unknown code costs no other.
  void Read() {
    for (const char code : port_.readAll())
      Post_Device_Keys(decoder_.Decode_Device_Codes({&code, 1}));
  }

  // A port that was unplugged stays readable for ever.
  void NoteError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || !port_.isOpen()) return;
    port_.close();
    Log_Device_Read_Error(Number_Of(WinError::IoDevice));
  }

  KeypadDecoder decoder_;
  // Declared after the decoder, so it is destroyed before the decoder that its signals use.
  QSerialPort port_;
};

std::unique_ptr<SerialKeypad>& Keypad() { return Immortal<std::unique_ptr<SerialKeypad>>(); }

fs::path Device_Named(std::string_view port) {
  constexpr std::string_view kPrefix = "COM";
  // "\\.\com3:" becomes "COM3", and that /dev/ttyS2, since Linux counts serial ports from 0. Other
  // names are taken as paths.
  const std::string name = Upper_Copy(Trim_Right(Skip_Chars_In(port, "\\."), ": "));
  if (!name.starts_with(kPrefix) || !Is_Digit_String(name.substr(kPrefix.size())))
    return Native_Path(port);
  return fmt::format("/dev/ttyS{}", Setting_Integer(name.substr(kPrefix.size())) - 1);
}

}  // namespace

void Start_Serial_Keypad(std::string_view port) {
  // The old port has to be closed before the new one opens, as they may be the same.
  Stop_Serial_Keypad();
  if (Start_Toolkit()) {
    Keypad() = std::make_unique<SerialKeypad>();
    if (Keypad()->Open(Device_Named(port))) return;
  }
  Stop_Serial_Keypad();
  Remove_Device_Keys(DeviceKind::Keypad);
  Show_Error_Text(RuntimeError::SerialKeypadFailed);
}

void Stop_Serial_Keypad() { Keypad().reset(); }

}  // namespace kiv

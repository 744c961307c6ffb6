// The typed values that Log_Append renders into a trace line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiv {

// Views its text: make it in the call that uses it.
struct LogItem {
  enum class Kind { Bracketed, Raw, Outside, Plain, Integer, Bits, Real };

  // ` [text]`. "~text" continues on a new line instead, and "~40text" at column 40.
  static LogItem Bracketed(std::string_view text) { return {Kind::Bracketed, text}; }
  // `  "bytes"`, without trailing NULs and with line ends blanked.
  static LogItem Raw(std::string_view bytes) { return {Kind::Raw, bytes}; }
  static LogItem Raw(std::span<const std::uint8_t> bytes) {
    return Raw(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // `  "bytes"` with every byte that is not printable ASCII written as \xHH: bytes from another
  // program, which must not make lines of their own or reach the terminal that shows the log.
  static LogItem Outside(std::string_view bytes) { return {Kind::Outside, bytes}; }
  // The text as it is.
  static LogItem Plain(std::string_view text) { return {Kind::Plain, text}; }
  // Two blanks and the number in decimal.
  static LogItem Integer(std::int64_t value) { return {Kind::Integer, {}, value}; }
  // Eight binary digits.
  static LogItem Bits(std::uint8_t value) { return {Kind::Bits, {}, value}; }
  // Two blanks and the number with six decimals.
  static LogItem Real(double value) { return {Kind::Real, {}, 0, value}; }

  Kind kind;
  std::string_view text;
  std::int64_t integer = 0;
  double real = 0;
};

// A piece of the log on its way to the file.
struct LogChunk {
  static constexpr std::size_t kCapacity = 20000;

  // Renders the items; those that no longer fit are replaced by "@@@". `onFreshLine` says that the
  // chunk already ends in a continuation line, so that the first "~text" needs none.
  void Append(std::span<const LogItem> items, bool onFreshLine = false);

  std::string text;
  bool holdsRawBytes = false;  // to be passed through Blank_Line_Controls
};

// Every byte below a blank or above '~', and the backslash, as "\xHH".
std::string Escape_Unprintable(std::string_view bytes);

// NUL, CR and LF become blanks, or NULs at the very end. Continuation lines stay.
void Blank_Line_Controls(std::string& text);

// The same for a value shown in a trace: no line end stays.
std::string Copy_Printable(std::string_view bytes);

// The two bytes that open a record's program fields, or "[]".
std::string Record_Code_Chars(std::string_view record);

}  // namespace kiv

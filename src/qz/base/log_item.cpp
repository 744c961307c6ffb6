#include "qz/base/log_item.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::size_t kReservedBytes = 4;  // for an item's brackets or quotes
constexpr std::size_t kWidestPadding = 199;
constexpr std::string_view kOverflowMark = "@@@";
constexpr std::string_view kContinuation = "\n\t\t\t";
constexpr std::string_view kLineControls{"\0\r\n", 3};

bool Is_Line_Control(char c) { return kLineControls.find(c) != std::string_view::npos; }

bool Starts_Text(char c) { return static_cast<unsigned char>(c) > '9'; }

// Renders what follows the "~" of a layout item.
void Append_Laid_Out(std::string& line, std::string_view text, bool& onFreshLine) {
  const auto rest = std::ranges::find_if(text, Starts_Text);
  if (!text.empty() && rest == text.begin()) {
    if (!std::exchange(onFreshLine, false)) line += kContinuation;
  } else {
    const std::string_view number = Skip_Blanks(text);
    std::size_t column = 0;
    std::from_chars(number.data(), number.data() + number.size(), column);
    if (column > line.size() && column - line.size() <= kWidestPadding) line.resize(column, ' ');
  }
  line.append(rest, text.end());
}

void Append_Raw(LogChunk& chunk, std::string_view bytes) {
  if (!bytes.empty()) chunk.text += "  ";
  chunk.text += fmt::format("\"{}\"", Trim_Right(bytes, {"\0", 1}));
  chunk.holdsRawBytes = true;
}

void Append_Outside(std::string& line, std::string_view bytes) {
  if (!bytes.empty()) line += "  ";
  line += fmt::format("\"{}\"", Escape_Unprintable(bytes));
}

void Append_Item(LogChunk& chunk, const LogItem& item, bool& onFreshLine) {
  constexpr std::size_t kLimit = LogChunk::kCapacity - kReservedBytes;
  std::string& line = chunk.text;
  const std::string_view text = item.text.substr(0, kLimit - line.size());
  switch (item.kind) {
    case LogItem::Kind::Bracketed:
      if (text.starts_with('~')) {
        Append_Laid_Out(line, item.text.substr(1), onFreshLine);
        if (line.size() > kLimit) line.resize(kLimit);
      } else {
        line += fmt::format(" [{}]", text);
      }
      break;
    case LogItem::Kind::Raw: Append_Raw(chunk, text); break;
    case LogItem::Kind::Outside:
      Append_Outside(line, text);
      if (line.size() > kLimit) line.resize(kLimit);
      break;
    case LogItem::Kind::Plain: line += text; break;
    case LogItem::Kind::Integer: line += fmt::format("  {}", item.integer); break;
    case LogItem::Kind::Bits: line += fmt::format("{:08b}", item.integer); break;
    case LogItem::Kind::Real: line += fmt::format("  {:f}", item.real); break;
  }
}

// Turns the closing run of line controls into NULs, and returns the length of what precedes it.
std::size_t Clear_Trailing_Controls(std::string& text) {
  const std::size_t length = Trim_Right(text, kLineControls).size();
  std::ranges::fill(std::span(text).subspan(length), '\0');
  return length;
}

}  // namespace

void LogChunk::Append(std::span<const LogItem> items, bool onFreshLine) {
  for (const LogItem& item : items) {
    if (text.size() + kReservedBytes >= kCapacity) {
      text += kOverflowMark;
      return;
    }
    Append_Item(*this, item, onFreshLine);
  }
}

std::string Escape_Unprintable(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < ' ' || value > '~' || byte == '\\') {
      shown += fmt::format("\\x{:02X}", value);
    } else {
      shown += byte;
    }
  }
  return shown;
}

void Blank_Line_Controls(std::string& text) {
  const std::size_t length = Clear_Trailing_Controls(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (Is_Line_Control(text[i]) && text.compare(i, 3, "\n\t\t") != 0) text[i] = ' ';
  }
}

std::string Copy_Printable(std::string_view bytes) {
  std::string printable(bytes);
  const std::size_t length = Clear_Trailing_Controls(printable);
  std::ranges::replace_if(std::span(printable).first(length), Is_Line_Control, ' ');
  return printable;
}

std::string Record_Code_Chars(std::string_view record) {
  constexpr std::size_t kHiddenFieldsLength = 6;
  constexpr std::size_t kCodeLength = 2;
  if (record.size() < kHiddenFieldsLength) return "[]";
  const std::string_view code = Until_Nul(record.substr(kHiddenFieldsLength, kCodeLength));
  return code.size() == kCodeLength ? std::string(code) : "[]";
}

}  // namespace kiv

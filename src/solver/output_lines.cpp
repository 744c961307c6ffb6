/*
 * Gathers a stream's output in line_, through overflow for single characters and xsputn for longer
 * pieces, until a line feed makes EndLine pass it to the one callback that the streams share.
 */
#include "solver/output_lines.h"

#include <utility>

namespace kiv {
namespace {

std::function<void(std::string_view)> lineCallback;

}  // namespace

void Set_Solver_Line_Callback(std::function<void(std::string_view line)> callback) {
  lineCallback = std::move(callback);
}

bool Has_Solver_Line_Callback() { return static_cast<bool>(lineCallback); }

kiv_streambuf::kiv_streambuf(std::ostream& stream)
    : stream_(stream), previous_(stream.rdbuf(this)) {}

kiv_streambuf::~kiv_streambuf() { stream_.rdbuf(previous_); }

kiv_streambuf::int_type kiv_streambuf::overflow(int_type character) {
  // End-of-file carries no character; the answer just signals success.
  if (traits_type::eq_int_type(character, traits_type::eof()))
    return traits_type::not_eof(character);
  // In a full line the newest character replaces the last, so a line feed still gets in.
  if (line_.size() == kCapacity) line_.pop_back();
  line_ += traits_type::to_char_type(character);
  if (character == '\n') EndLine();
  return character;
}

std::streamsize kiv_streambuf::xsputn(const char* piece, std::streamsize count) {
  const auto length = static_cast<size_t>(count);
  // A piece that does not fit is dropped whole, 20 characters after 990 for example, yet reported
  // as written so the stream does not fail.
  if (line_.size() + length <= kCapacity) line_.append(piece, length);
  return count;
}

void kiv_streambuf::EndLine() {
  // Emptied before the callback runs, so output written by the callback starts a new line.
  std::string line = std::exchange(line_, {});
  line.erase(line.find_last_not_of("\r\n") + 1);
  line.erase(0, line.find_first_not_of("\r\n"));
  if (lineCallback) lineCallback(line);
}

}  // namespace kiv

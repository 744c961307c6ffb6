#include "qz/base/line_files.h"

#include "platform/disk.h"
#include "qz/base/file_cursor.h"

namespace kiv {
namespace {

constexpr std::string_view kNoMoreLines = "\x04";

struct LineReader {
  File file;
  std::int64_t position = 0;
  bool fromEnd = false;
};
LineReader reader;

void Read_Line(FileCursor& cursor, std::string& line, std::size_t longest, bool lineFeedEnds) {
  while (const std::optional<char> byte = cursor.Next()) {
    if (*byte == '\n' && lineFeedEnds) return;
    if (*byte == '\r') {
      if (cursor.Peek() == '\n') cursor.Next();
      return;
    }
    if (line.size() < longest) line += *byte;
  }
}

WinError Read_Next_Line(std::string& line, std::size_t longest, int mode, bool fromEnd) {
  std::optional<FileCursor> cursor = FileCursor::At(reader.file, reader.position, fromEnd);
  // The last lines of a file that is shorter than was asked for are all its lines.
  if (!cursor) {
    std::uint64_t size = 0;
    if (const WinError error = reader.file.Size(size); Failed(error)) return error;
    reader.position = -static_cast<std::int64_t>(size);
    cursor = FileCursor::At(reader.file, 0, false);
  }
  const std::int64_t start = cursor->Position();
  Read_Line(*cursor, line, longest, mode != kLineFeedIsData);
  reader.position += cursor->Position() - start;
  if (Failed(cursor->Error())) return cursor->Error();
  return cursor->Position() == start ? WinError::EndOfFile : WinError::None;
}

}  // namespace

WinError Write_Line_To_File(std::string_view name, std::string_view text, std::int64_t position) {
  if (name.empty()) return WinError::InvalidParameter;
  File file;
  WinError error = Open_Data_File(file, Native_Path(name), O_WRONLY | O_CREAT | O_APPEND);
  if (!Failed(error)) error = file.LockExclusive();
  // A size that cannot be read is no empty file: the line would go after the ones it replaces.
  std::uint64_t size = 0;
  if (!Failed(error) && position >= 0) error = file.Size(size);
  if (!Failed(error) && position >= 0 && size != static_cast<std::uint64_t>(position)) {
    error = file.Truncate(position);
  }
  return Failed(error) ? error : file.Write(std::string(text) + "\r\n");
}

WinError Read_Line_From_File(std::string_view name, std::string& line, std::size_t longest,
                             int mode, std::int64_t start) {
  line.clear();
  if (name.empty()) return WinError::InvalidParameter;
  WinError error = WinError::None;
  if (mode == 0 || !reader.file.IsOpen()) {
    reader = {File(), start, start < 0};
    // Without waiting: a named pipe at the name would keep the read waiting for ever.
    error = Open_Data_File(reader.file, Native_Path(name), O_RDONLY);
  }
  // A position that was counted from the end stays so, whatever later calls give as their start.
  if (!Failed(error)) error = Read_Next_Line(line, longest, mode, start < 0 || reader.fromEnd);
  if (Failed(error)) line = mode != 0 ? kNoMoreLines : "";
  if (Failed(error) || mode == 0) reader.file.Close();
  return error;
}

}  // namespace kiv

/*
 * Writes and reads data files by name, keeping open files and read positions in the tables of
 * `files` from one call to the next. A write turns its code into a Placement; Write_Named then
 * opens or makes the file, seeks and writes, and leaves it open unless the code asks for closing.
 * A read puts a FileCursor at the given or the kept position, and block reads and direct reads of
 * one name share that position. A failed write drops the name's entry, and so does
 * Give_Up_Reading, so that a later call starts afresh.
 */
#include "qz/base/named_files.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/bytes.h"
#include "platform/disk.h"
#include "qz/base/file_cursor.h"
#include "qz/base/second_log.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kBlockMarker = "0xFC";
constexpr std::size_t kCountSize = 4;
constexpr std::string_view kLineEnds = "\n\x04\x1A";

// Position codes are an origin plus these.
constexpr int kCloseAfterwards = 4;
constexpr int kDataIsText = 11;

struct OpenReader {
  File file;  // kept open by Read_Data_Block only
  std::uint32_t position = 0;
};

using WriterTable = std::map<std::string, File>;

// Data and texts have separate tables, so a name written both ways has two open files, each with
// its own position.
struct NamedFiles {
  WriterTable dataWriters;
  WriterTable textWriters;
  std::map<std::string, OpenReader> readers;
};
NamedFiles files;

struct Placement {
  // Empty when the code names no origin; the write then goes on where the file stands.
  std::optional<int> whence;
  std::int64_t offset = 0;
  bool closes = false;
};

Placement Plain_Placement(WritePosition position) {
  constexpr int kOrigins[] = {SEEK_SET, SEEK_END, SEEK_CUR};
  if (position.code < 0 || position.code >= std::ssize(kOrigins)) return {};
  return {kOrigins[position.code], position.offset};
}

Placement Closing_Placement(WritePosition position) {
  // Code 5 becomes 5 - 4 = 1, the end of the file, and closes. Code 7 becomes 3, which is no
  // origin, so that write neither seeks nor closes.
  if (position.code < kCloseAfterwards) return Plain_Placement(position);
  Placement placement = Plain_Placement({position.code - kCloseAfterwards, position.offset});
  placement.closes = placement.whence.has_value();
  return placement;
}

bool Write_Named(WriterTable& table, std::string_view name, Placement placement,
                 std::string_view bytes, std::string_view headerOfNewFile = {}) {
  if (name.empty()) return false;
  // An entry that is already there is left alone, so an open file keeps its position.
  const auto entry = table.try_emplace(std::string(name)).first;
  File& file = entry->second;
  bool created = false;
  if (!file.IsOpen()) {
    // A new file is made where it stands, never through a link that leads nowhere; one that is
    // there is opened through a link at its name, but not if it is a named pipe, which a read
    // would wait on and a write would fill for nobody.
    const fs::path path = Native_Path(name);
    // O_EXCL tells a file made by this call from one that was there, which decides below whether
    // the header is written.
    const WinError made = Open_Side_File(file, path, O_RDWR | O_CREAT | O_EXCL);
    created = !Failed(made);
    if (made == WinError::AlreadyExists) Open_Data_File(file, path, O_RDWR);
  }
  // Each step runs only if the one before it succeeded. The seek comes first, so the header of a
  // new file lands at the chosen place, directly before the data.
  const bool written =
      file.IsOpen() &&
      (!placement.whence || lseek(file.Get(), placement.offset, *placement.whence) >= 0) &&
      (!created || !Failed(file.Write(headerOfNewFile))) && !Failed(file.Write(bytes));
  // After a failure the next write of this name opens the file again. `file` refers into the entry
  // and must not be used after this.
  if (!written || placement.closes) table.erase(entry);
  return written;
}

std::optional<FileCursor> Start_Reading(const File& file, std::uint32_t kept,
                                        ReadPosition position) {
  // The kept position is unsigned, so it stays positive when widened, even beyond 2 GiB.
  const std::int64_t offset = position.offset ? std::int64_t{*position.offset} : std::int64_t{kept};
  return FileCursor::At(file, offset, position.fromEnd);
}

// Also forgets the position: the next read of this name without an offset starts from 0.
// References into the entry are invalid afterwards.
DataRead Give_Up_Reading(std::string_view name, ReadStatus status) {
  files.readers.erase(std::string(name));
  return {.status = status};
}

std::optional<std::string> Read_Next_Block(FileCursor& cursor, std::size_t capacity) {
  // The window slides one byte at a time, so a marker is found at any alignment: in "00xFC" the
  // window goes from "00xF" to "0xFC".
  for (std::string window = cursor.Read(kBlockMarker.size()); window != kBlockMarker;) {
    const std::optional<char> next = cursor.Next();
    if (!next) return std::nullopt;
    window = window.substr(1) + *next;
  }
  const std::string countBytes = cursor.Read(kCountSize);
  if (countBytes.size() != kCountSize) return std::nullopt;
  const std::size_t count = ByteReader(countBytes).U32();
  // The count comes from the file, so the capacity bounds what is read into memory. With count 10
  // and capacity 4, four bytes are kept and six passed over.
  std::string data = cursor.Read(std::min(count, capacity));
  // What does not fit is passed, so that the next read starts after the block.
  for (std::size_t passed = data.size(); passed < count; ++passed) {
    // A block that the file cuts short counts as no block, and the part already read is dropped.
    if (!cursor.Next()) return std::nullopt;
  }
  return data;
}

DataRead Read_Bytes(FileCursor& cursor, std::size_t count) {
  std::string data = cursor.Read(count);
  if (data.size() == count) return {static_cast<std::uint32_t>(cursor.Position()), std::move(data)};
  if (data.empty()) return {.status = ReadStatus::EndOfFile};
  // The file ended early. The 1 goes only to the caller; Read_Data_Direct keeps the true position
  // from the cursor.
  return {1, std::move(data)};
}

DataRead Read_Finished_Line(FileCursor& cursor, std::size_t capacity) {
  const auto start = static_cast<std::uint32_t>(cursor.Position());
  std::string line;
  while (const std::optional<char> byte = cursor.Next()) {
    if (kLineEnds.find(*byte) != std::string_view::npos) {
      return {static_cast<std::uint32_t>(cursor.Position()), std::move(line)};
    }
    // Capacity 5 keeps four characters. The rest of a longer line is read and dropped, so the next
    // read starts at the following line.
    if (*byte != '\r' && line.size() + 1 < capacity) line += *byte;
  }
  return {start, {}, ReadStatus::LineUnfinished};
}

}  // namespace

bool Write_Data_Block(std::string_view name, std::string_view data, WritePosition position) {
  ByteWriter block;
  block.Bytes(kBlockMarker);
  block.U32(static_cast<std::uint32_t>(data.size()));
  block.Bytes(data);
  return Write_Named(files.dataWriters, name, Plain_Placement(position), block.Take());
}

bool Write_Data_Direct(std::string_view name, std::string_view data, std::string_view header,
                       std::optional<std::size_t> count, WritePosition position) {
  const bool isText = position.code >= kDataIsText;
  // Code 16 becomes 5, which Closing_Placement takes as the end of the file with closing.
  if (isText) position.code -= kDataIsText;
  return Write_Named(files.dataWriters, name, Closing_Placement(position),
                     count ? data.substr(0, *count) : Until_Nul(data),
                     count || isText ? "" : header);
}

bool Write_Text_At(std::string_view name, std::string_view text, WritePosition position) {
  return Write_Named(files.textWriters, name, Closing_Placement(position), text);
}

// The readers keep their files and positions.
void Close_All_Named_Files() {
  files.dataWriters.clear();
  files.textWriters.clear();
  Log2_Close();
}

DataRead Read_Data_Block(std::string_view name, std::size_t capacity, ReadPosition position) {
  if (name.empty()) return {.status = ReadStatus::NoName};
  OpenReader& reader = files.readers[std::string(name)];
  // The entry may exist without an open file, when only Read_Data_Direct has used the name so far;
  // its position then counts here too.
  if (!reader.file.IsOpen() && Failed(Open_Data_File(reader.file, Native_Path(name), O_RDONLY))) {
    return Give_Up_Reading(name, ReadStatus::CannotOpen);
  }
  std::optional<FileCursor> cursor = Start_Reading(reader.file, reader.position, position);
  if (!cursor) return Give_Up_Reading(name, ReadStatus::CannotSeek);
  std::optional<std::string> data = Read_Next_Block(*cursor, capacity);
  if (!data) {
    return Give_Up_Reading(name,
                           Failed(cursor->Error()) ? ReadStatus::ReadError : ReadStatus::EndOfFile);
  }
  reader.position = static_cast<std::uint32_t>(cursor->Position());
  return {reader.position, std::move(*data)};
}

DataRead Read_Data_Direct(std::string_view name, std::size_t length, std::size_t capacity,
                          ReadPosition position) {
  if (name.empty()) return {.status = ReadStatus::NoName};
  File file;
  if (Failed(Open_Data_File(file, Native_Path(name), O_RDONLY)))
    return {.status = ReadStatus::CannotOpen};
  // Looked up only after the file has opened, so a failed open leaves a kept position as it was,
  // unlike in Read_Data_Block.
  std::uint32_t& kept = files.readers[std::string(name)].position;
  std::optional<FileCursor> cursor = Start_Reading(file, kept, position);
  if (!cursor) return Give_Up_Reading(name, ReadStatus::CannotSeek);

  DataRead read = length == 0 ? Read_Finished_Line(*cursor, capacity)
                              : Read_Bytes(*cursor, std::min(length, capacity));
  // Comes before the other outcomes, because a read that fails also looks like the end of the file
  // or an unfinished line.
  if (Failed(cursor->Error())) return Give_Up_Reading(name, ReadStatus::ReadError);
  if (read.status == ReadStatus::EndOfFile) return Give_Up_Reading(name, read.status);
  if (read.status == ReadStatus::LineUnfinished) {
    // Back to the start of the line, so that a later call reads it whole once its end has been
    // written.
    kept = read.result;
    return read;
  }
  kept = static_cast<std::uint32_t>(cursor->Position());
  // A result of 0 stands for failure, so a read that ends at 0 cannot be reported as done. Length
  // 5 with capacity 0 at the start of a file is such a read.
  return kept == 0 ? Give_Up_Reading(name, ReadStatus::PositionZero) : read;
}

}  // namespace kiv

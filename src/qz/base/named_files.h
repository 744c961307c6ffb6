// Data files that programs write and read by name, with a position kept for each name between
// calls (docs/data-blocks.md). For the interpreter's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Where a write goes. Codes 0, 1 and 2 count the offset from the start, the end and the current
// position; 4 to 6 do the same and close the file afterwards; 11 to 13 and 15 to 17 repeat those
// six for data that is a text. A code that the writer does not take writes at the current position.
struct WritePosition {
  int code = 1;
  std::int64_t offset = 0;
};

// The writers make a missing file, and answer whether everything was written.

// A marked block, for Read_Data_Block. Codes 0 to 2.
bool Write_Data_Block(std::string_view name, std::string_view data, WritePosition position);

// `count` bytes of the data. Without a count, the data up to its NUL; before it, unless the code
// is one for texts, the header goes into a file that this call made. All codes.
bool Write_Data_Direct(std::string_view name, std::string_view data, std::string_view header,
                       std::optional<std::size_t> count, WritePosition position);

// Codes 0 to 6.
bool Write_Text_At(std::string_view name, std::string_view text, WritePosition position);

// Closes what the writers hold open, and the second log.
void Close_All_Named_Files();

// Where a read starts: without an offset, where the last read of that name ended.
struct ReadPosition {
  std::optional<std::int32_t> offset;
  bool fromEnd = false;
};

enum class ReadStatus {
  Done = 0,
  NoName = 1,
  CannotOpen = 2,
  CannotSeek = 3,
  ReadError = 4,
  EndOfFile = 5,
  LineUnfinished = 6,
  PositionZero = 7,
};

struct DataRead {
  std::uint32_t result = 0;  // the position after the data; 0 for a failure
  std::string data;
  ReadStatus status = ReadStatus::Done;
};

// The next block at or after the position, cut to `capacity` bytes.
DataRead Read_Data_Block(std::string_view name, std::size_t capacity, ReadPosition position = {});

// `length` bytes, at most `capacity`; when the file ends among them the result is 1. Length 0 reads
// a line of at most capacity - 1 characters instead; one that has no end yet is left for a later
// call (LineUnfinished, and its start as the result).
DataRead Read_Data_Direct(std::string_view name, std::size_t length, std::size_t capacity,
                          ReadPosition position = {});

}  // namespace kiv

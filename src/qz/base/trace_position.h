// Where the program is and what it is handling, for trace lines and for the placeholders %0 to %5
// of error messages. The interpreter's thread sets these; any thread may read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kiv {

struct TracePosition {
  std::string sourceName;  // empty before the first statement
  std::uint16_t line = 0;
};

namespace trace_internal {

inline constexpr int kNoSource = -1;
inline constexpr std::uint16_t kLastLine = 19999;

// What the interpreter sets at every statement, hence without a lock.
struct Numbers {
  std::atomic<int> source = kNoSource;
  std::atomic<std::uint16_t> line = 0;
  std::atomic<std::uint16_t> file = 0;
  std::atomic<const char*> itemName = nullptr;
};
inline constinit Numbers numbers;

// False, and no change, for a source without a name.
bool Change_Source(std::uint16_t source);

}  // namespace trace_internal

// Cheap enough for every statement, so inline. A source without a name, or a line outside
// 1..19999, changes nothing.
inline void Set_Trace_Position(std::uint16_t source, std::uint16_t line) {
  using namespace trace_internal;
  if (line == 0 || line > kLastLine) return;
  if (source != numbers.source.load(std::memory_order_relaxed) && !Change_Source(source)) return;
  numbers.line.store(line, std::memory_order_relaxed);
}
TracePosition Get_Trace_Position();
// For the crash handler: the source's name and the line, without a lock or a copy.
std::pair<std::string_view, std::uint16_t> Peek_Trace_Position();

// An empty name clears it. Naming an object where none was named also forgets the position that
// error texts show, until the next statement.
void Set_Error_Object_Name(std::string_view name);

// Not copied, since every operand may set it: the name must outlive the next error text.
void Set_Error_Item_Name(const char* name);

void Set_Current_File_Number(std::uint16_t file);
std::uint16_t Get_Current_File_Number();

std::string Error_Field_File();          // %0
std::string Error_Field_Position();      // %1
std::string Error_Field_Object();        // %2
std::string Error_Field_Item();          // %3, which forgets the name
std::string Error_Field_Storage_Code();  // %4, which clears the code
std::string Error_Field_Time();          // %5

}  // namespace kiv

#include "qz/base/trace_position.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/base/log_hooks.h"

namespace kiv {
namespace {

using trace_internal::kNoSource;
using trace_internal::numbers;

struct Names {
  std::mutex mutex;
  std::string source;
  std::string object;
};

// Never destroyed: threads may log while the process exits.
Names& The_Names() {
  static auto* names = new Names;
  return *names;
}

}  // namespace

bool trace_internal::Change_Source(std::uint16_t source) {
  const auto& lookUp = Log_Hooks().sourceName;
  std::optional<std::string> name = lookUp ? lookUp(source) : std::nullopt;
  if (!name) return false;
  std::lock_guard lock(The_Names().mutex);
  The_Names().source = std::move(*name);
  numbers.source = source;
  return true;
}

TracePosition Get_Trace_Position() {
  std::lock_guard lock(The_Names().mutex);
  return {The_Names().source, numbers.line};
}

std::pair<std::string_view, std::uint16_t> Peek_Trace_Position() {
  if (numbers.line == 0) return {};
  return {The_Names().source, numbers.line};
}

void Set_Error_Object_Name(std::string_view name) {
  std::lock_guard lock(The_Names().mutex);
  if (The_Names().object.empty()) numbers.source = kNoSource;
  The_Names().object = name;
}

void Set_Error_Item_Name(const char* name) {
  numbers.itemName.store(name, std::memory_order_release);
}

void Set_Current_File_Number(std::uint16_t file) {
  numbers.file.store(file, std::memory_order_relaxed);
}

std::uint16_t Get_Current_File_Number() { return numbers.file.load(std::memory_order_relaxed); }

std::string Error_Field_File() {
  const auto& lookUp = Log_Hooks().fileName;
  const std::uint16_t file = Get_Current_File_Number();
  return (file != 0 && lookUp ? lookUp(file) : std::nullopt).value_or("<indefinido>");
}

std::string Error_Field_Position() {
  if (numbers.source == kNoSource) return "<Instruccion indefinida>";
  const TracePosition position = Get_Trace_Position();
  return fmt::format("{}({})", position.sourceName, position.line);
}

std::string Error_Field_Object() {
  std::lock_guard lock(The_Names().mutex);
  return The_Names().object.empty() ? "<Objeto indefinido>" : The_Names().object;
}

std::string Error_Field_Item() {
  const char* name = numbers.itemName.exchange(nullptr);
  return name != nullptr ? name : Localized({"Desconocido", "Unknown", "Desconhecido"});
}

// With the system's word for a failure of the disk, which the engine's number does not tell apart
// from others: "902: No space left on device".
std::string Error_Field_Storage_Code() {
  const auto& take = Log_Hooks().takeStorageError;
  const auto& takeReason = Log_Hooks().takeStorageReason;
  const int code = take ? take(Get_Current_File_Number()) : 0;
  const std::string reason = takeReason ? takeReason(Get_Current_File_Number()) : std::string();
  if (code == 0 || reason.empty()) return std::to_string(code);
  return fmt::format("{}: {}", code, From_Utf8(reason));
}

std::string Error_Field_Time() { return Format_Time_Of_Day(); }

}  // namespace kiv

#include "qz/interpreter/error_log_file.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/file_layer.h"
#include "db/triggers.h"
#include "qz/base/local_time.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/settings.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr std::string_view kFileName = "log_errores";
constexpr ViewNumber kView = 1;
constexpr size_t kMaxPendingTexts = 256;

struct {
  std::optional<FileNumber> declared;
  bool switchedOff = false;
  bool writing = false;  // the file's own triggers may log
} state;

struct {
  std::mutex mutex;
  std::vector<std::string> texts;
} pending;

FileNumber Current_File() {
  if (state.switchedOff || Runtime_State() == RuntimeState::Stopped) return 0;
  if (!state.declared) state.declared = Find_File_By_Name(kFileName);
  return *state.declared;
}

void Drop_Oldest_Records(FileNumber file) {
  const auto limit = static_cast<uint32_t>(Runtime_Settings().maxErrorRecords);
  // A log that cannot be counted now keeps its oldest records until the next error.
  for (uint32_t count = Current_Or_Count(file, kView, false).value_or(0);
       count > 0 && count >= limit; --count) {
    if (Failed(Read_First(file, kView)) || Failed(Delete_Record(file, kView))) return;
  }
}

void Append_Text(FileNumber file, const RecordView& view, std::string_view text) {
  const size_t header = view.def.headerLength;
  if (view.def.recordLength <= header) return;
  const size_t room = view.def.recordLength - header;
  Read_Last(file, kView);
  for (size_t start = 0; start < text.size(); start += room) {
    view.Assign(std::string(header, '\0').append(text.substr(start, room)));
    if (Failed(Append_Record(file, kView))) break;
  }
  Read_Last(file, kView);
}

void Write_Record_Of(FileNumber number, std::string_view text) {
  RecordFile* file = Get_File(number);
  if (file == nullptr || !file->IsMemory() || !file->IsOpen() || file->View(kView) == nullptr)
    return;
  Drop_Oldest_Records(number);
  Append_Text(number, *file->View(kView), Format_Time_Of_Day().append(text));
  Run_File_Trigger(number, kView, TriggerTime::After, TriggerOperation::Write);
}

}  // namespace

void Log_Error_Record(std::string_view text) {
  if (!On_Interpreter_Thread()) {
    const std::lock_guard lock(pending.mutex);
    if (pending.texts.size() < kMaxPendingTexts) pending.texts.emplace_back(text);
    return;
  }
  const FileNumber file = Current_File();
  if (file == 0 || state.writing) return;
  const uint16_t fileOfErrorTexts = Get_Current_File_Number();
  state.writing = true;
  Write_Record_Of(file, text);
  state.writing = false;
  Set_Current_File_Number(fileOfErrorTexts);
}

void Write_Pending_Error_Records() {
  std::vector<std::string> texts;
  {
    const std::lock_guard lock(pending.mutex);
    texts.swap(pending.texts);
  }
  for (const std::string& text : texts) Log_Error_Record(text);
}

bool Is_Error_Log_File(FileNumber file) {
  if (file == 0 || file != Current_File()) return false;
  state.switchedOff = true;
  return true;
}

void Reset_Error_Log_File() { state.switchedOff = false; }
void Clear_Error_Log_File() { state = {.declared = std::nullopt, .switchedOff = true}; }

}  // namespace kiv

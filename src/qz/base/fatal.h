// The process's error state and the ways out of the process. Any thread may take them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace kiv {

// What Fatal_Exit will report. The texts are copied.
void Set_Error_State(std::int16_t code, std::string_view text, std::string_view detail = {});
void Clear_Error_State();

// Runs the exit callback, shows "ERROR code: text detail" and exits with the code. With code 0 it
// is Exit_Success.
[[noreturn]] void Fatal_Exit();

// Fatal_Exit with code 1.
[[noreturn]] void Fatal_Error(std::string_view text, std::string_view detail);
[[noreturn]] void Fatal_Text(std::string_view text);
[[noreturn]] void Fatal_Disk_Full(std::string_view file);
[[noreturn]] void Fatal_Bad_End_Of_File(std::string_view file);
[[noreturn]] void Fatal_No_File(std::string_view file);
[[noreturn]] void Fatal_File_Exists(std::string_view file);
[[noreturn]] void Fatal_Seek_Error(std::string_view file);
[[noreturn]] void Fatal_No_Start_Dir(std::string_view directory);

// The exit callback, then exit code 0 or 1.
[[noreturn]] void Exit_Success();
[[noreturn]] void Exit_Failure();

// The callback runs at most once.
void Set_Exit_Callback(std::function<void(bool failed)> callback);
bool Has_Exit_Callback();
void Run_Exit_Callback(bool failed);

// Ends the process after the functions given to At_Process_Exit, last first. Other threads may
// still be running, so static objects are not destroyed under them. Every way out above ends here.
[[noreturn]] void Exit_Process(int code);

// For what must reach the disk however the process ends. Also runs, once, when main returns.
void At_Process_Exit(std::function<void()> action);

// From now on an allocation that fails shows "No hay memoria…" and ends the process with code 1.
void Exit_When_Out_Of_Memory();

}  // namespace kiv

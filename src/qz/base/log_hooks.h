// What the trace log needs from the layers above it. Each owner fills in its own members during
// start-up, before other threads write to the log; one left empty is simply not called.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct LogHooks {
  // The loader: the name of a source file, and the application's folder in the system directory.
  std::function<std::optional<std::string>(std::uint16_t source)> sourceName;
  std::function<std::string()> applicationName;

  // The interpreter. procedureIsRunning is called on other threads than the interpreter's.
  std::function<bool()> procedureIsRunning;
  std::function<void(std::string_view text, std::uint16_t code)> addMessageLine;
  std::function<void(std::string_view text)> recordError;  // into "log_errores"
  std::function<std::string(int number)> messageText;

  // The record layer: a file's name, and its pending storage error, which the call clears.
  std::function<std::optional<std::string>(std::uint16_t file)> fileName;
  std::function<int(std::uint16_t file)> takeStorageError;
  // What the system said of that error, such as "No space left on device", which the call clears.
  std::function<std::string(std::uint16_t file)> takeStorageReason;

  // Program messages: posts a text to a node.
  std::function<void(std::string_view node, std::string_view text)> postText;

  // Start-up: the server that holds the log is gone. Called on the thread that noticed.
  std::function<void()> lostServer;
};

LogHooks& Log_Hooks();

// Tells the node "MEM" of a file error, once error logging has started.
void File_Error_Hook(std::string_view text);

// Logs that a record file could not be opened.
void Storage_Open_Error_Hook();

}  // namespace kiv

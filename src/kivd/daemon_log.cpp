#include "kivd/daemon_log.h"

#include <fmt/chrono.h>
#include <unistd.h>

#include "kiv/notices/notices.h"
#include "platform/file.h"
#include "platform/log_opening.h"
#include "qz/base/directories.h"
#include "qz/base/local_time.h"

namespace kiv::kivd {
namespace {

constexpr std::string_view kVersion = "Version 12.02a";
constexpr size_t kLongestEntry = 10'000;

struct LogState {
  std::time_t taken = std::time(nullptr);
  std::time_t headerTime = 0;
  bool failing = false;
} state;

void Fail(WinError error, std::string_view text) {
  if (!std::exchange(state.failing, true)) Daemon_Fatal(error, text);
}

}  // namespace

void Set_Log_Clock(std::time_t now) { state.taken = now; }

void Write_Log_Entry(std::string_view message) {
  std::string entry = fmt::format("ID:{:06} {}", getpid(), message);
  if (std::exchange(state.headerTime, state.taken) != state.taken) {
    entry.insert(
        0, fmt::format("{:%Y/%m/%d %H:%M:%S %A}, {}\n", Local_Time_Parts(state.taken), kVersion));
  }
  const fs::path path =
      Native_Path(Is_Directory(R"(maestros\hoy)") ? R"(maestros\hoy\kivd.log)" : "kivd.log");
  const LogOpening opening = Open_Log(path.c_str(), 0, 0666);
  const File file(opening.descriptor);
  if (!file.IsOpen()) return Fail(Error_Of(opening), "Log file couldn't be opened");
  if (const WinError error = file.Write(entry.substr(0, kLongestEntry)); Failed(error)) {
    return Fail(error, "Log data couldn't be written");
  }
  state.failing = false;
}

void Show_Error(std::string_view text) {
  notices::Tell("The KIV daemon has detected the following error", text, BoxIcon::Error);
}

}  // namespace kiv::kivd

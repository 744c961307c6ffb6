#include "runkiv/held_files.h"

#include <sys/stat.h>

#include "platform/code_page.h"
#include "platform/disk.h"
#include "qz/base/clock.h"
#include "qz/base/path_names.h"
#include "qz/base/schedules/daemon_settings.h"
#include "qz/base/updates/file_list.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;

constexpr auto kRetryPause = 100ms;
constexpr auto kPatienceBeforeAsking = 5s;
constexpr auto kCountdown = 60s;
// A daemon looks at its switches only once a minute.
constexpr auto kDaemonTimeOut = 90s;
constexpr auto kTimeToReadMessage = 10s;

std::chrono::microseconds Now() { return std::chrono::microseconds(Clock_Read_Counter().Total()); }

std::string Folder_Of(std::string_view path) {
  std::error_code ignored;
  return Program_Path(fs::weakly_canonical(Native_Path(Dir_Part(path)), ignored) / "");
}

}  // namespace

TreeProgress HeldFiles::Copy_Progress_Callback(const std::string& target, WinError outcome) {
  const bool renamed = wait_ && wait_->renamedTo;
  if (outcome == WinError::SharingViolation && !renamed) return KeepWaiting(target);
  if (Failed(outcome) && (outcome != WinError::FileNotFound || renamed))
    return GiveUp(target, outcome);

  Make_Runnable_If_Program(target);
  Restart_Daemons(target);
  if (std::exchange(wait_, std::nullopt))
    progress_.Show_Progress_Text("Chequeando integridad de archivos...");
  progress_.Step();
  return TreeProgress::GoOn;
}

TreeProgress HeldFiles::KeepWaiting(const std::string& target) {
  if (!wait_) wait_ = Wait{.since = Now()};
  const auto elapsed = std::chrono::floor<std::chrono::seconds>(Now() - wait_->since);
  if (elapsed >= kPatienceBeforeAsking && !std::exchange(wait_->askedToEnd, true))
    AskHoldersToEnd(target);
  if (elapsed >= wait_->timeOut) return RenameAway(target);
  if (const auto left = wait_->timeOut - elapsed; wait_->askedToEnd && left < kCountdown) {
    progress_.Show_Progress_Text(
        From_Utf8(fmt::format("Reintentando, espere {} segundos más.", left.count())));
  }
  progress_.Pause(kRetryPause);
  return TreeProgress::Retry;
}

void HeldFiles::AskHoldersToEnd(const std::string& target) {
  if (Is_Program_Named(target, "kivd") || Is_Program_Named(target, "kivd.so"))
    Stop_Daemons_For(target);
  Request_Terminate();
  progress_.Show_Progress_Text(fmt::format(
      fmt::runtime("No es posible revisar el archivo: \"{}\"\n\nFinalizando aplicaciones, ... "
                   "esperando un tiempo límite de {} segundos."_ansi),
      Ansi_Upper(target), wait_->timeOut.count()));
}

// Running programs watch the time of this file. Every user of the installation may write its
// folder: what another left at the name, a link to a file of this user's that would be emptied, or
// a pipe, is neither written through nor waited on.
void HeldFiles::Request_Terminate() const {
  const fs::path path = Native_Path(run_.UnderBase(R"(OBJETOS\TERMINAR)"));
  File file;
  const WinError error = Open_Side_File(file, path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!Failed(error) && futimens(file.Get(), nullptr) == 0) return;
  run_.Launcher_Log(
      "{} {} (system error {}), so the running programs are not asked to end", path.string(),
      error == WinError::CantAccessFile ? "is not a file of its own (a link, a pipe or the like)"
                                        : "cannot be written",
      Number_Of(Failed(error) ? error : Win_Error(errno)));
}

TreeProgress HeldFiles::RenameAway(const std::string& target) {
  std::string aside = target + ".old";
  for (int number = 1; fs::exists(Native_Path(aside)); ++number)
    aside = fmt::format("{}.{}.old", target, number);
  if (!Replace_Name(Native_Path(target), Native_Path(aside)))
    return GiveUp(target, Win_Error(errno));
  wait_->renamedTo = Native_Path(aside);
  run_.Launcher_Log("Error actualizando : {}, archivo fue renombrado como = {}", Ansi_Upper(target),
                    aside);
  return TreeProgress::Retry;
}

TreeProgress HeldFiles::GiveUp(const std::string& target, WinError error) {
  if (wait_ && wait_->renamedTo) Replace_Name(*wait_->renamedTo, Native_Path(target));
  run_.Launcher_Log("Error actualizando archivo. [Error = {}] [Archivo = {}].", Number_Of(error),
                    target);
  Restart_Daemons(target);
  failedFile_ = target;
  failed_ = true;
  return TreeProgress::Stop;
}

void HeldFiles::Stop_Daemons_For(const std::string& target) {
  using namespace daemon_settings;
  wait_->timeOut = kDaemonTimeOut;
  for (const std::string& name : settings::Subkeys(Root_Key())) {
    const std::string key = Root_Key() + name;
    const auto switches = Read_Text(key, kSwitches);
    if (!switches ||
        !Folder_Of(Read_Text(key, kProgram).value_or("")).starts_with(Folder_Of(target)))
      continue;
    Write_Text(key, kSwitches, *switches + kDownSwitch);
    stoppedDaemons_.push_back(Read_Text(key, kServiceName).value_or(name));
  }
  settings::Delete_Tree(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Corvane)");
}

// Through the program, also when it was its body that held the update up.
void HeldFiles::Restart_Daemons(const std::string& target) {
  fs::path program = fs::absolute(Native_Path(target));
  if (program.extension() == ".so") program.replace_extension();
  for (const std::string& service : std::exchange(stoppedDaemons_, {})) {
    const UsersMask usersMask;
    const WinError error =
        Start_Detached({.program = program, .arguments = {"R", "00:00", To_Utf8(service)}});
    if (!Failed(error)) continue;
    const std::string text = From_Utf8(
        fmt::format("Error reiniciando kivd. [Error = {}]. Las configuraciones de horario solo se "
                    "reactivarán luego de bajar la aplicación que se activa actualmente.",
                    Number_Of(error)));
    run_.Launcher_Log("{}", text);
    progress_.Show_Progress_Text(text);
    progress_.Pause(kTimeToReadMessage);
    return;
  }
}

}  // namespace kiv::runkiv

#include "kivd/daemon.h"

#include "kiv/toolkit/message_numbers.h"
#include "kivd/daemon_log.h"
#include "platform/process.h"
#include "platform/window_channel.h"
#include "qz/base/local_time.h"
#include "qz/base/schedules/daemon_settings.h"

namespace kiv::kivd {
namespace {

std::string_view Name_Of(EventKind kind) {
  return kind == EventKind::Up ? "Up" : kind == EventKind::Down ? "Down" : "None";
}

void Report_Bad_Token(const Evaluation& evaluation) {
  const std::string& token = evaluation.badToken;
  if (evaluation.badDay) {
    Daemon_Log("Unrecognized date-time:\n\t\t    Time : {}\n", token.substr(token.find('=') + 1));
  }
  const std::string text =
      fmt::format("Sorry, the specified time <{}>, couldn't be succesfully evaluated", token);
  Daemon_Log("Error: \n\t\t    Unrecognized Time:{}\n", text);
  Show_Error(text);
}

}  // namespace

Evaluation Daemon::Evaluate(std::time_t now) {
  const Daemon_Parameters& parameters = registration_.Parameters();
  Evaluation evaluation =
      Evaluate_Schedule(parameters.startTime, parameters.Has(L_SWITCH_HOLRUN), now);
  if (!evaluation.badToken.empty()) Report_Bad_Token(evaluation);
  if (!evaluation.occurrence) return evaluation;

  const int kind = static_cast<int>(*evaluation.kind);
  if (const int old = std::exchange(lastKind_, kind); old != kind) {
    Daemon_Log(
        "New event should occur: \n\t\t    Event old value:{}\n\t\t    Event value:{}\n"
        "\t\t    Event detail:{}\n",
        old, kind, Name_Of(*evaluation.kind));
  }
  return evaluation;
}

bool Daemon::Define(std::time_t now) {
  Set_Log_Clock(now);
  const Evaluation evaluation = Evaluate(now);
  if (!evaluation.kind) return false;
  registration_.Store_Daemon();
  registration_.Mark_Event_Done(evaluation.occurrence.value_or(registration_.LastHandled()), now);
  return true;
}

bool Daemon::Signal_Daemon_Running() {
  const auto outcome =
      runningFlag_.Acquire(daemon_settings::Running_Flag(registration_.Parameters().serviceName));
  if (outcome == InstanceLock::Outcome::Failed) {
    Daemon_Fatal(WinError::AccessDenied,
                 "Creating mapping file to know if other daemos are running");
  }
  const bool alone = outcome == InstanceLock::Outcome::First;
  Daemon_Log("Signaling Daemon as running: \n\t\t    {}\n",
             alone ? "This is the only Daemon running" : "Another Daemon is already running");
  return alone;
}

bool Daemon::Cycle(std::time_t now) {
  Set_Log_Clock(now);
  const Daemon_Parameters& parameters = registration_.Parameters();
  if (!registration_.Load_Daemon() || parameters.Has(L_SWITCH_DOWN)) return false;
  const Evaluation evaluation = Evaluate(now);
  if (!evaluation.kind) return false;
  if (Local_Time_Parts(now).tm_min == 0) Daemon_Log("Alive:\n");
  if (!evaluation.occurrence || evaluation.occurrence == registration_.LastHandled()) return true;
  // Whatever fell due before the last handling was handled then or overtaken by what was: a clock
  // set back, or the hour that the end of summer time repeats, starts or stops nothing again. A
  // clock put right by more than a week is taken as it is.
  if (registration_.Clock_Before_Last_Handling(now)) return true;

  // Marked first: a program that brings the machine down is not started again at every boot.
  registration_.Mark_Event_Done(*evaluation.occurrence, now);
  const auto window = Program_Is_Running();
  if (evaluation.kind == EventKind::Up && !window) Run_Scheduled_Program();
  if (evaluation.kind == EventKind::Down && window) Stop_Program(*window);
  return !parameters.Has(L_SWITCH_ONCE);
}

std::optional<WindowAddress> Daemon::Program_Is_Running() const {
  const auto window = Instance_Address(registration_.Parameters().serviceName);
  Daemon_Log("Verifying Program is Running: \n\t\t    {}\n",
             window ? "Yes, it is" : "No, it's not");
  return window;
}

void Daemon::Run_Scheduled_Program() {
  const Daemon_Parameters& parameters = registration_.Parameters();
  Daemon_Log("Starting program:\n");
  Daemon_Log("Launching program :\n\t\t    Command line: {} {}\n\t\t    Working directory: {}\n",
             parameters.program, parameters.programArguments, parameters.startDirectory);
  const WinError error = started_.Start(
      Command_For(parameters.program, parameters.programArguments, parameters.startDirectory));
  if (Failed(error)) Daemon_Fatal(error, "Program couldn't be started");
}

void Daemon::Stop_Program(WindowAddress window) const {
  Daemon_Log("Stopping program:\n");
  int32_t answer = Send_To_Window(window, VWM_CLOSE_REQUEST);
  Daemon_Log("Terminating Message Sent:\n\t\t    Result:{}\n", answer);
  if (answer != 0) return;
  answer = Send_To_Window(window, WM_CLOSE);
  Daemon_Log("Not processed message, Close sent:\n\t\t    Result:{}\n", answer);
  if (answer == 0) Daemon_Log("Could not be terminated!!:\n");
}

}  // namespace kiv::kivd

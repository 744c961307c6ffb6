/*
 * Hands events to an outside logging module and reads back its status. The first Remote_Log_Send
 * loads and starts the module through Start_Module; later sends go straight to its entry once it
 * has started. SysInfo_Remote_Log never loads anything, so it has a status to show only after a
 * send has loaded the module. Both find the module through the one RemoteLog that State keeps for
 * the life of the process.
 */
#include "qz/builtins/system_info/remote_log.h"

#include <fmt/chrono.h>

#include <utility>

#include "platform/bytes.h"
#include "platform/shared_library.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/builtins/system_info/info_store.h"
#include "qz/builtins/system_info/remote_log_module.h"

namespace kiv {
namespace {

constexpr std::string_view kModuleName = "qlog.dll";
// 123456 microseconds become "1234", and 5000 become "0050" with the zeros that the four digits
// need.
constexpr uint32_t kMicrosPerTenThousandth = 100;

// The status record, in order.
constexpr std::pair<std::string_view, size_t> kStatusTexts[] = {
    {"qlog_status", 32}, {"qlog_internal_log", 16}, {"qlog_version", 20}, {"qlog_server_host", 20}};
// The texts take 88 bytes and these 21 numbers 84, so 172 of the record's 176 bytes are read. The
// order is the record's layout: moving a name gives it another field's value.
constexpr std::string_view kStatusNumbers[] = {"qlog_server_port",
                                               "qlog_recv_total_pending",
                                               "qlog_recv_total_collated",
                                               "qlog_recv_total_withdrawn",
                                               "qlog_recv_total_dropped_band",
                                               "qlog_recv_total_num_records",
                                               "qlog_recv_thrflag",
                                               "qlog_proc_total_pending",
                                               "qlog_proc_total_collated",
                                               "qlog_proc_total_withdrawn",
                                               "qlog_proc_total_sent",
                                               "qlog_proc_total_dropped_band",
                                               "qlog_proc_total_dropped_tcp",
                                               "qlog_proc_total_num_records",
                                               "qlog_proc_thrflag",
                                               "qlog_ilog_total_pending",
                                               "qlog_ilog_total_collated",
                                               "qlog_ilog_total_withdrawn",
                                               "qlog_ilog_total_num_records",
                                               "qlog_ilog_total_dropped_band",
                                               "qlog_ilog_total_thrflag"};

// Once set, started stays set, and failureReported is never cleared, so a failed start is reported
// once in the life of the process.
struct RemoteLog {
  SharedLibrary module;
  bool started = false;
  bool failureReported = false;
};

// Never destroyed: the module's own threads may outlive the program's static objects.
RemoteLog& State() {
  static auto* const state = new RemoteLog;
  return *state;
}

// Null both when the module is not loaded and when it lacks the entry; it does not load the module
// itself.
template <typename Entry>
Entry* Find_Entry(const std::string& name) {
  return State().module.IsLoaded() ? State().module.Find<Entry>(name) : nullptr;
}

RuntimeError Start_Module() {
  RemoteLog& state = State();
  // The system folder is tried first, then the bare name, which leaves the search to the loader.
  if (!state.module.IsLoaded() && Failed(state.module.Load(System_Path_File(kModuleName)))) {
    state.module.Load(kModuleName);
  }
  auto* start = Find_Entry<qlog::Start>("QLOG_Start");
  if (start == nullptr) {
    // Lets go of a module without the start entry, so that the next send tries to load it again.
    state.module = {};
    return RuntimeError::LibraryFunctionNotFound;
  }
  state.started = start() != 0;
  // The exchange runs only when the start failed. The first failure answers LogModuleNotStarted;
  // later ones answer None, though the module is still not started.
  const bool isNews = !state.started && !std::exchange(state.failureReported, true);
  return isNews ? RuntimeError::LogModuleNotStarted : RuntimeError::None;
}

}  // namespace

RuntimeError Remote_Log_Send(const RemoteLogEvent& event) {
  if (!State().started) {
    const RuntimeError error = Start_Module();
    // The error may be None here: the event is dropped in silence after the first report.
    if (!State().started) return error;
  }
  auto* send = Find_Entry<qlog::SendLog>("QLOG_Send_Log");
  if (send == nullptr) return RuntimeError::LibraryFunctionNotFound;

  // The clock is read once, so date, time and fraction belong to the same moment even around
  // midnight.
  const ClockMicros now = Clock_Time_Micros();
  const std::tm local = Local_Time_Parts(now.seconds);
  const std::string date = fmt::format("{:%Y%m%d}", local);
  const std::string time = fmt::format("{:%H%M%S}", local);
  const std::string fraction = fmt::format("{:04}", now.micros / kMicrosPerTenThousandth);
  // The module takes this as a writable buffer, so it gets its own zeroed one for each call.
  std::string spareText(qlog::kSpareTextSize, '\0');
  // Information and recipients travel with their lengths and may hold zero bytes; the other texts
  // end at their first one.
  send(event.owner.c_str(), event.informationType, event.recipient.c_str(), event.sender.c_str(),
       event.messageType, event.messageClass, {event.tableCode, 0}, event.firstMark, event.number,
       event.secondMark, spareText.data(), event.information.data(), event.information.size(),
       event.recipients.data(), event.recipients.size(), date.c_str(), time.c_str(),
       fraction.c_str());
  return RuntimeError::None;
}

RuntimeError SysInfo_Remote_Log(SysInfoTable& table) {
  auto* report = Find_Entry<qlog::Report>("QLOG_Report");
  if (report == nullptr) return RuntimeError::LibraryFunctionNotFound;
  std::string status(qlog::kStatusSize, '\0');
  report(status.data());
  // The reader moves on with each read, so the texts must be read before the numbers.
  ByteReader reader(status);
  for (const auto& [name, width] : kStatusTexts)
    table.AddText(name, Until_Nul(reader.Bytes(width)));
  for (const std::string_view name : kStatusNumbers) table.AddNumber(name, reader.I32());
  return RuntimeError::None;
}

}  // namespace kiv

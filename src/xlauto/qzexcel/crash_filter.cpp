/*
 * Writes a crash report for the export, saves it to the log and starts a viewer for it.
 * Install_Bridge_Crash_Filter must come first, because the filter takes its texts, locale and
 * executable path from `prepared`. During the export, Note_Last_Position keeps the latest cell
 * address in a fixed buffer. On a fault, Compose_Report fills another fixed buffer from both,
 * which Save_Report and Show_Report then use.
 */
#include "xlauto/qzexcel/crash_filter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log_opening.h"
#include "platform/user_locale.h"
#include "qz/base/crash_report.h"
#include "qz/base/fixed_text.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::xlauto {
namespace {

constexpr size_t kLongestReport = 5000;
constexpr size_t kLongestAddress = 20;

// Made beforehand: the filter must not allocate.
struct Prepared {
  std::string header = Localized(
      {"\nSe ha detectado un error excepcional!,\nEsta información sobre el error será colocada en "
       "archivo 'qzexcel.log'.",
       "\nA fatal error was detected!, \nThis information will be saved in 'qzexcel.log'."});
  std::string date = Localized({"\n\nFecha : ", "\n\nDate  : ", "\n\nData : "});
  std::string time = Localized({"  Hora : ", "  Time : ", "  Hora : "});
  std::string position =
      Localized({"\nUltima posición : ", "\nLast position : ", "\nUltima posição : "});
  std::string module = Localized({"Módulo: ", "Module: ", "Módulo: "});
  std::string created = Localized({"\nCreado     : ", "\nCreated    : ", "\nCriado     : "});
  std::string accessed = Localized({"\nAccesado: ", "\nAccessed: ", "\nAcessado: "});
  std::string modified = Localized({"\nModificado: ", "\nModified: ", "\nModificado: "});
  std::string executable = Executable_Path();
  UserLocale locale = Read_User_Locale().value_or(UserLocale{});
};

std::optional<Prepared> prepared;
// One more than the longest address, for the terminator. It starts as zeros, so a crash before the
// first record shows an empty position.
std::array<char, kLongestAddress + 1> lastPosition;
// Initialized at compile time, so it is usable however early the fault comes.
constinit FixedText<kLongestReport> report;

std::tm Local_Time(std::time_t moment) {
  std::tm parts{};
  localtime_r(&moment, &parts);
  return parts;
}

void Append_Clock(std::string_view label, const std::tm& parts) {
  report.Append("{}{:02}:{:02}:{:02}", label, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

void Append_File_Time(std::string_view label, const statx_timestamp& moment) {
  const std::tm parts = Local_Time(moment.tv_sec);
  // Starts as month, day, year and is rearranged for the user's locale. For 5 March 2024, {3, 5,
  // 2024} becomes {5, 3, 2024} or {2024, 3, 5}.
  std::array fields{parts.tm_mon + 1, parts.tm_mday, parts.tm_year + kTmFirstYear};
  if (prepared->locale.dateOrder == DateOrder::DayMonthYear) std::swap(fields[0], fields[1]);
  if (prepared->locale.dateOrder == DateOrder::YearMonthDay)
    fields = {fields[2], fields[0], fields[1]};
  // The numbered places let the separator be used twice: 0 is the label, 1 the separator, 2 to 4
  // the date fields.
  report.Append("{0}{2:02}{1}{3:02}{1}{4:02}", label, prepared->locale.dateSeparator, fields[0],
                fields[1], fields[2]);
  Append_Clock(" ", parts);
}

void Append_Module(const Fault& fault) {
  // RIP holds the address of the instruction at the fault, which tells whose code was running.
  const auto module = Find_Module_Of_Address(
      reinterpret_cast<const void*>(fault.context.uc_mcontext.gregs[REG_RIP]));
  // Without a module that has an absolute path, the program itself is named.
  const bool isLibrary = module && module->path.starts_with('/');
  const char* path = isLibrary ? module->path.data() : prepared->executable.c_str();
  report.Append("\n{}{}", prepared->module, path);
  struct statx status {};
  // If the file cannot be examined, its path stays in the report and the dates are left out.
  if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return;
  // Some file systems record no birth time; the time of the last status change then stands in.
  const bool knowsBirth = (status.stx_mask & STATX_BTIME) != 0;
  Append_File_Time(prepared->created, knowsBirth ? status.stx_btime : status.stx_ctime);
  Append_File_Time(prepared->accessed, status.stx_atime);
  Append_File_Time(prepared->modified, status.stx_mtime);
}

void Compose_Report(const Fault& fault) {
  const std::tm now = Local_Time(std::time(nullptr));
  report.Append("{}{}{:02}/{:02}/{:02}", prepared->header, prepared->date, now.tm_mon + 1,
                now.tm_mday, now.tm_year % 100);
  Append_Clock(prepared->time, now);
  report.Append("{}{}\n", prepared->position, std::string_view(lastPosition.data()));
  Append_Module(fault);
  report.Append("\n{}\n", BuildCrashReport(&fault));
}

void Save_Report() {
  const int log = Open_Log(kDefaultLogName.data(), 0, 0666).descriptor;
  // A log that cannot be opened does not keep the report from being shown.
  if (log < 0) return;
  std::ignore = write(log, report.CString(), report.View().size());
  close(log);
}

void Show_Report() {
  const char* const arguments[] = {prepared->executable.c_str(), kShowReportOption.data(),
                                   report.CString(), nullptr};
  pid_t viewer = 0;
  // The viewer is not waited for. It gets the whole report as an argument, so it needs neither the
  // log nor this process's memory.
  posix_spawn(&viewer, arguments[0], nullptr, nullptr, const_cast<char* const*>(arguments),
              environ);
}

void Bridge_Crash_Filter(const Fault& fault) {
  // With the stack used up there is no room to compose a report, so the process leaves at once,
  // without running exit handlers.
  if (fault.IsStackOverflow()) _exit(EXIT_SUCCESS);
  Compose_Report(fault);
  Save_Report();
  Show_Report();
}

}  // namespace

void Install_Bridge_Crash_Filter() {
  // Filled before the filter is registered, since the filter dereferences it unchecked. A later
  // change of language does not reach these texts.
  prepared = Prepared{};
  Install_Crash_Filter(Bridge_Crash_Filter);
}

void Note_Last_Position(std::string_view address) {
  // copy returns how many characters it took, at most 20, so the terminator fits. "B12" puts it at
  // index 3; a longer address is cut.
  lastPosition[address.copy(lastPosition.data(), kLongestAddress)] = '\0';
}

}  // namespace kiv::xlauto

#include "kiv/forms/crash_filter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QtGlobal>
#include <atomic>
#include <cstring>
#include <vector>

#include "kiv/notices/notices.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/paths.h"
#include "qz/base/crash_report.h"
#include "qz/base/fixed_text.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/base/version_block.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

// Carries the report to the process that shows it.
constexpr char kNoticeVariable[] = "QZ_CRASH_NOTICE";
constexpr size_t kLongestReport = 32 * 1024;

// The filter may not allocate, so all that it needs is made beforehand. Texts are Windows-1252.
struct Preparations {
  std::string versions;
  std::string host;
  std::string executable = Executable_Path();
  std::vector<char*> noticeEnvironment;
  std::atomic<bool> hasScreen = false;
};

constinit FixedText<kLongestReport> details;
constinit FixedText<kLongestReport> report;
constinit FixedText<kLongestReport> noticeSetting;

// Followed by the dump's name when there is one.
std::string_view Introduction(bool dumps) {
  if (Get_Language() == Language::Spanish) {
    return dumps ? " \nSe ha detectado un error fatal !, \nEsta informaci\xF3n se ha guardado en "
                   "'qz.log', \ny en un archivo de volcado "
                 : " \nSe ha detectado un error fatal !, \nEsta informaci\xF3n se ha guardado en "
                   "'qz.log'.";
  }
  return dumps ? " \nA fatal error was detected !, \nThis information was saved in 'qz.log',\n and "
                 "in a dump file "
               : " \nA fatal error was detected !, \nThis information was saved in 'qz.log'.";
}

// After the name of a reduced dump.
std::string_view Reduced_Note() {
  return Get_Language() == Language::Spanish
             ? " (reducido, sin los archivos mapeados: el completo no se pudo escribir)"
             : " (a reduced one, without the mapped files: the full dump could not be written)";
}

void Start_Notice(Preparations& prepared) {
  noticeSetting.Append("{}={}", kNoticeVariable, report.View());
  if (_Fork() != 0) return;
  // The box must not keep the program's locks and sockets.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  char* const arguments[] = {prepared.executable.data(), nullptr};
  execve(arguments[0], arguments, prepared.noticeEnvironment.data());
  _exit(1);
}

// The report names the dump only once it is there, and so it is logged after the dump is written.
void Crash_Exception_Filter(const Fault& fault) {
  if (fault.IsStackOverflow()) return;
  Preparations& prepared = Immortal<Preparations>();
  const auto [source, line] = Peek_Trace_Position();
  details.Append("{}\n{} {}({})\n{}\n", prepared.versions, prepared.host, source, line,
                 BuildCrashReport(&fault));

  const DumpResult dump = WriteMiniDump();
  const bool dumps = !dump.name.empty();
  report.Append("{}{}{}\n{}", Introduction(dumps), dump.name,
                dump.kind == DumpKind::Reduced ? Reduced_Note() : "", details.View());
  // The user hears why there is no whole dump.
  const bool tellsFailures = !dumps || dump.kind == DumpKind::Incomplete;
  if (tellsFailures) report.Append("{}", dump.diagnostics);
  if (Trace_Log_Open()) {
    Log_Write_Direct(report.View());
    if (!tellsFailures) Log_Write_Direct(dump.diagnostics);
    Log_Write_Pending();
  }
  if (prepared.hasScreen) {
    Start_Notice(prepared);
  } else {
    [[maybe_unused]] const auto written =
        write(STDERR_FILENO, report.CString(), report.View().size());
  }
}

std::string Host_Name() {
  std::string name(HOST_NAME_MAX + 1, '\0');
  gethostname(name.data(), name.size() - 1);
  name.resize(std::strlen(name.c_str()));
  return name;
}

}  // namespace

void Install_Crash_Exception_Filter() {
  Preparations& prepared = Immortal<Preparations>();
  prepared.host = Host_Name();
  prepared.noticeEnvironment = {const_cast<char*>(noticeSetting.CString())};
  for (char** setting = environ; *setting; ++setting)
    prepared.noticeEnvironment.push_back(*setting);
  prepared.noticeEnvironment.push_back(nullptr);

  On_Startup(StartupStep::Configured, [&prepared] {
    prepared.versions = Crash_Version_Block(fmt::format("Qt {}", qVersion()));
  });
  On_Startup(StartupStep::Appearance,
             [] { Set_Dump_Owner(Native_Path(Program_Directory()).native()); });
  When_Toolkit_Starts(
      [&prepared] { prepared.hasScreen = QGuiApplication::platformName() == "xcb"; });
  Install_Crash_Filter(Crash_Exception_Filter);
}

bool Show_Crash_Notice() {
  const char* text = std::getenv(kNoticeVariable);
  if (text) notices::Tell("Error", text, BoxIcon::Error);
  return text != nullptr;
}

}  // namespace kiv

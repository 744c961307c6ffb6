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

constinit FixedText<kLongestReport> report;
constinit FixedText<kLongestReport> noticeSetting;

// Followed by the dump's name when one is to be written.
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

void Start_Notice(Preparations& prepared) {
  noticeSetting.Append("{}={}", kNoticeVariable, report.View());
  if (_Fork() != 0) return;
  // The box must not keep the program's locks and sockets.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  char* const arguments[] = {prepared.executable.data(), nullptr};
  execve(arguments[0], arguments, prepared.noticeEnvironment.data());
  _exit(1);
}

void Crash_Exception_Filter(const Fault& fault) {
  if (fault.IsStackOverflow()) return;
  Preparations& prepared = Immortal<Preparations>();
  const std::string_view dumpName = Default_Dump_Name();
  const bool dumps = Has_Room_For_Dump(dumpName);
  const auto [source, line] = Peek_Trace_Position();
  report.Append("{}{}\n{}\n{} {}({})\n{}\n", Introduction(dumps), dumps ? dumpName : "",
                prepared.versions, prepared.host, source, line, BuildCrashReport(&fault));

  if (Trace_Log_Open()) Log_Write_Direct(report.View());
  const std::string_view dumpFailures = WriteMiniDump(dumpName);
  // The user hears why there is none. The name ends in a zero.
  if (access(dumpName.data(), F_OK) != 0) report.Append("{}", dumpFailures);
  if (Trace_Log_Open()) {
    Log_Write_Direct(dumpFailures);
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

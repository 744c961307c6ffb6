#include "kiv/forms/crash_filter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "kiv/notices/notices.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "qz/base/crash_report.h"
#include "qz/base/fixed_text.h"
#include "qz/base/language.h"
#include "qz/base/native_files.h"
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
constinit FixedText<kLongestReport> logged;
constinit FixedText<kLongestReport> report;
constinit FixedText<PATH_MAX + 256> dumpNote;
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

// Tells the log, which has the report already, where its dump went.
std::string_view Dump_Saved_Note() {
  return Get_Language() == Language::Spanish ? "El volcado de este error se ha guardado en "
                                             : "The dump of this error was saved in ";
}

// Standard error takes UTF-8, as from the boxes that go there without a screen.
void Write_As_Utf8(int descriptor, std::string_view ansi) {
  std::array<char, 4096> buffer;
  std::array<char, kLongestUtf8Character> character;
  size_t held = 0;
  for (const char byte : ansi) {
    if (held + character.size() > buffer.size()) {
      Write_Fully(descriptor, {buffer.data(), held});
      held = 0;
    }
    for (const char part : To_Utf8(byte, character)) buffer[held++] = part;
  }
  Write_Fully(descriptor, {buffer.data(), held});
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

// A dump can take long, or never end, and the process may be ended meanwhile: the report reaches
// the log before the dump is begun, and what became of the dump follows. What the user is shown
// waits for the dump, so that it names only one that is there.
void Crash_Exception_Filter(const Fault& fault) {
  if (fault.IsStackOverflow()) return;
  Preparations& prepared = Immortal<Preparations>();
  const auto [source, line] = Peek_Trace_Position();
  details.Append("{}\n{} {}({})\n{}\n", prepared.versions, prepared.host, source, line,
                 BuildCrashReport(&fault));
  if (Trace_Log_Open())
    Log_Write_Direct(logged.Append("{}\n{}", Introduction(false), details.View()).View());

  const DumpResult dump = WriteMiniDump();
  const bool dumps = !dump.name.empty();
  const std::string_view reduced = dump.kind == DumpKind::Reduced ? Reduced_Note() : "";
  report.Append("{}{}{}\n{}", Introduction(dumps), dump.name, reduced, details.View());
  // The user hears why there is no whole dump.
  if (!dumps || dump.kind == DumpKind::Incomplete) report.Append("{}", dump.diagnostics);
  if (Trace_Log_Open()) {
    if (dumps)
      Log_Write_Direct(dumpNote.Append("{}{}{}\n", Dump_Saved_Note(), dump.name, reduced).View());
    Log_Write_Direct(dump.diagnostics);
    Log_Write_Pending();
  }
  if (prepared.hasScreen) {
    Start_Notice(prepared);
  } else {
    Write_As_Utf8(STDERR_FILENO, report.View());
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

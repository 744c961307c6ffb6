/*
 * Builds the text that opens a trace log or a crash box from pieces that bring their own leading
 * line break, so that they join by plain concatenation. Both blocks start with the module's path
 * and times and end with the application's line; between them, one quotes the installation's
 * version files while the other asks the running system. Nothing is kept between calls. A file
 * that cannot be read shortens or replaces its piece and does not stop the block.
 */
#include "qz/base/version_block.h"

#include <fcntl.h>
#include <gnu/libc-version.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <array>

#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/base/log_hooks.h"
#include "qz/base/path_names.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::size_t kLongestModulePath = 80;
constexpr std::size_t kLongestApplicationLine = 255;

// The date as the user's locale writes it, which is meant here.
std::string Format_File_Time(const statx_timestamp& time) {
  // An empty name takes the locale from the environment, which fails when that locale is not
  // installed; the C locale then stands in.
  locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_TIME_MASK, "C", nullptr);
  const std::tm local = Local_Time_Parts(time.tv_sec);
  std::array<char, 64> text{};
  // A result that does not fit gives length 0, and so an empty time.
  const std::size_t length = strftime_l(text.data(), text.size(), "%x %H:%M:%S", &local, locale);
  freelocale(locale);
  return From_Utf8({text.data(), length});
}

std::string Module_Lines(const fs::path& module) {
  if (module.empty()) return {};
  // Cut after the conversion, so the limit counts characters of the one-byte code page and cannot
  // split a UTF-8 sequence.
  std::string lines = Localized({"\nMódulo: ", "\nModule: ", "\nMódulo: "}) +
                      From_Utf8(module.string()).substr(0, kLongestModulePath);
  struct statx file {};
  if (statx(AT_FDCWD, module.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &file) != 0) return lines;
  // Not every file system records a birth time; the time of the last status change then stands
  // under Created.
  const bool knowsBirth = (file.stx_mask & STATX_BTIME) != 0;
  return lines + Localized_Format({"\nCreado: {}\nAccesado: {}\nModificado: {}",
                                   "\nCreated: {}\nAccessed: {}\nModified: {}",
                                   "\nCriado: {}\nAcessado: {}\nModificado: {}"},
                                  Format_File_Time(knowsBirth ? file.stx_btime : file.stx_ctime),
                                  Format_File_Time(file.stx_atime),
                                  Format_File_Time(file.stx_mtime));
}

std::string Versions_Line() {
  std::string line = Localized({"\nVersiones: (", "\nVersions: (", "\nVersões: ("});
  Append_First_Line(System_Path_File("cur.ver"), line);
  line += fmt::format(") KIV {} OBJ ", kRuntimeVersion);
  Append_First_Line(System_Path_File("version"), line);
  line += " FED ";
  Append_First_Line(System_Path_File("compiler"), line);
  return line;
}

// Without the "Unknown" of a file that is not there.
void Append_Installed(std::string_view label, std::string_view file, std::string& text) {
  const std::optional<std::string> content = Read_Whole_File(Native_Path(System_Path_File(file)));
  if (!content) return;
  std::string line = *content;
  std::erase(line, '\r');
  const std::string_view first = Trim(Copy_Until_Char(line, '\n'));
  if (!first.empty()) text += fmt::format(", {} {}", label, first);
}

std::string Real_Versions_Line(std::string_view libraries) {
  // Zeroed first, so a failed uname leaves empty names in the line.
  utsname system{};
  uname(&system);
  std::string line = Localized({"\nVersiones: ", "\nVersions: ", "\nVersões: "});
  line += fmt::format("KIV {}, {} {} {}, glibc {}", kRuntimeVersion, system.sysname, system.release,
                      system.machine, gnu_get_libc_version());
  if (!libraries.empty()) line += fmt::format(", {}", libraries);
  Append_Installed("APP", "cur.ver", line);
  Append_Installed("OBJ", "version", line);
  Append_Installed("FED", "compiler", line);
  return line;
}

std::string Application_Line() {
  const auto& name = Log_Hooks().applicationName;
  const std::string folder =
      Start_Configuration().systemDirectory + Add_Backslash(name ? name() : "");
  std::string text = Read_Whole_File(Native_Path(folder + "qzn.txt")).value_or("\n");
  std::erase(text, '\r');
  // One more than the line, to take its line break along: "abc\ndef" gives 4 and so "abc\n".
  // Without a break, substr stops at the end of the text.
  const std::size_t length = Copy_Until_Char(text, '\n').size() + 1;
  return "\nQZN: " + text.substr(0, std::min(length, kLongestApplicationLine));
}

}  // namespace

std::string Log_Version_Block(const fs::path& module) {
  return Module_Lines(module) + Versions_Line() + Application_Line();
}

std::string Crash_Version_Block(std::string_view libraries, const fs::path& module) {
  return Module_Lines(module) + Real_Versions_Line(libraries) + Application_Line();
}

void Append_First_Line(std::string_view path, std::string& text) {
  std::optional<std::string> content = Read_Whole_File(Native_Path(path));
  // Only an unreadable file becomes this word; an empty one appends nothing.
  if (!content) content = Localized({"Desconocido", "Unknown", "Desconhecido"});
  std::erase(*content, '\r');
  text += Copy_Until_Char(*content, '\n');
}

}  // namespace kiv

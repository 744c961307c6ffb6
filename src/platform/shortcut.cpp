/*
 * Translates between a Shortcut and the text of a desktop entry, and finds the folders and files
 * where entries live. Writing resolves the shortcut to a Command, quotes its words for Exec,
 * escapes the values and adds the fields as given under the X-Kiv keys. Reading undoes the
 * escaping and then the quoting, resolves both the Exec line and the X-Kiv fields to commands, and
 * compares the two to decide which to return. Run_Shortcut starts whatever Read_Shortcut settles
 * on.
 */
#include "platform/shortcut.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/process.h"

namespace kiv {
namespace {

constexpr std::string_view kLinkExtension = ".lnk";
constexpr std::string_view kFileExtension = ".desktop";
constexpr std::string_view kEntryGroup = "[Desktop Entry]";

// Exec, Path and Icon are for the desktop. These keep what the program gave, as it gave it.
constexpr std::pair<std::string_view, std::string Shortcut::*> kOwnKeys[] = {
    {"X-Kiv-Target", &Shortcut::target},
    {"X-Kiv-Arguments", &Shortcut::arguments},
    {"X-Kiv-Directory", &Shortcut::directory},
    {"X-Kiv-Icon", &Shortcut::icon},
};

// Each character of the first is written as a backslash and that of the second.
constexpr std::string_view kPlain = "\\\n\r\t ";
constexpr std::string_view kEscaped = "\\nrts";

std::string Escaped_Value(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    const size_t special = kPlain.find(c);
    // A space needs its escape only at the front, where a reader would drop it as padding after
    // the equals sign: " a b" becomes "\sa b".
    if (special == kPlain.npos || (c == ' ' && !escaped.empty())) {
      escaped += c;
    } else {
      escaped += {'\\', kEscaped[special]};
    }
  }
  return escaped;
}

// Undoes Escaped_Value. A backslash that begins no known escape, or ends the value, stays as it
// is: "\q" remains "\q".
std::string Plain_Value(std::string_view value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    const size_t special =
        value[i] == '\\' && i + 1 < value.size() ? kEscaped.find(value[i + 1]) : kEscaped.npos;
    plain += special == kEscaped.npos ? value[i] : kPlain[special];
    if (special != kEscaped.npos) ++i;
  }
  return plain;
}

// Quotes a word for Exec and doubles "%", which would otherwise begin a field code: "100%" becomes
// "100%%" within quotes. Escaped_Value later doubles the backslashes added here, so "a$b" is
// "a\$b" in the Exec value and "a\\$b" in the file.
std::string Exec_Word(std::string_view word) {
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + '"';
}

// The words of an Exec line, without the field codes ("%f") that a desktop would fill.
std::vector<std::string> Exec_Words(std::string_view line) {
  std::vector<std::string> words;
  // Null between words, which tells an empty argument written as "" from a mere run of spaces.
  std::optional<std::string> word;
  bool inQuotes = false;
  // Runs one step past the end, so that the last word is stored by the same branch as the others.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || (line[i] == ' ' && !inQuotes)) {
      if (word) words.push_back(*std::exchange(word, std::nullopt));
      continue;
    }
    const bool hasNext = i + 1 < line.size();
    // The second character is consumed in either case. For "%%" it falls through and adds one "%";
    // for "%f" nothing is added and no word begins, so a lone "%f" leaves no empty argument.
    if (line[i] == '%' && hasNext && line[++i] != '%') continue;
    if (!word) word.emplace();
    if (line[i] == '"') {
      inQuotes = !inQuotes;
    } else {
      *word += line[i] == '\\' && hasNext ? line[++i] : line[i];
    }
  }
  return words;
}

Command Command_Of(const Shortcut& shortcut) {
  return Command_For(shortcut.target, shortcut.arguments, shortcut.directory);
}

// Entries of other groups, such as desktop actions, are skipped, so their Exec lines cannot
// replace the main one. For a repeated key the last value wins. An unreadable file gives an empty
// map.
std::map<std::string, std::string, std::less<>> Read_Entries(const fs::path& file) {
  std::map<std::string, std::string, std::less<>> entries;
  std::istringstream lines(Read_Whole_File(file).value_or(""));
  bool inEntryGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('[')) inEntryGroup = line == kEntryGroup;
    const size_t equals = line.find('=');
    if (!inEntryGroup || equals == line.npos) continue;
    entries[line.substr(0, equals)] = From_Utf8(Plain_Value(line.substr(equals + 1)));
  }
  return entries;
}

// The desktop folder has a translated name, which user-dirs.dirs gives.
fs::path Desktop_Folder() {
  constexpr std::string_view kSetting = "XDG_DESKTOP_DIR=\"";
  constexpr std::string_view kHome = "$HOME";
  std::istringstream lines(Read_Whole_File(Config_Directory() / "user-dirs.dirs").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(kSetting)) continue;
    // With no closing quote, rfind meets the opening one and the count wraps around to npos, so
    // the rest of the line is taken.
    std::string folder = line.substr(kSetting.size(), line.rfind('"') - kSetting.size());
    if (folder.starts_with(kHome)) folder.replace(0, kHome.size(), Home_Directory());
    // "$HOME/Escritorio" is absolute by now. A relative folder is passed over, and the search goes
    // on towards the default.
    if (folder.starts_with('/')) return folder;
  }
  return Home_Directory() / "Desktop";
}

}  // namespace

fs::path User_Shortcut_Folder(ShortcutFolder folder) {
  if (folder == ShortcutFolder::Startup) return Config_Directory() / "autostart";
  if (folder == ShortcutFolder::Programs) return Data_Directory() / "applications";
  return Desktop_Folder();
}

std::optional<fs::path> Common_Shortcut_Folder(ShortcutFolder folder) {
  if (folder == ShortcutFolder::Startup) return "/etc/xdg/autostart";
  if (folder == ShortcutFolder::Programs) return "/usr/local/share/applications";
  return std::nullopt;
}

fs::path Shortcut_File(std::string_view programPath) {
  if (Ansi_Lower(programPath).ends_with(kLinkExtension)) {
    programPath.remove_suffix(kLinkExtension.size());
  }
  // Appended, not put in place of an extension, so that "Tool 1.2" becomes "Tool 1.2.desktop" and
  // keeps its ".2".
  return Native_Path(fmt::format("{}{}", programPath, kFileExtension));
}

std::string Shortcut_Name(const fs::path& file) {
  return Program_Path(fs::path(file).replace_extension(kLinkExtension));
}

// A missing folder gives an empty list. An error during the walk ends it, and what was found until
// then is returned.
std::vector<fs::path> List_Shortcuts(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator
           entry(folder, fs::directory_options::skip_permission_denied, error),
       end;
       entry != end; entry.increment(error)) {
    if (entry->path().extension() == kFileExtension) files.push_back(entry->path());
  }
  std::ranges::sort(files);
  return files;
}

WinError Write_Shortcut(const fs::path& file, const Shortcut& shortcut) {
  const Command command = Command_Of(shortcut);
  std::string exec = Exec_Word(command.program.native());
  for (const std::string& argument : command.arguments) exec += ' ' + Exec_Word(argument);

  std::string text = fmt::format("{}\n", kEntryGroup);
  auto add = [&](std::string_view key, std::string_view value) {
    // Empty fields are left out; Read_Shortcut gets them back as empty strings, since a key that
    // is not in its map yields one.
    if (!value.empty()) text += fmt::format("{}={}\n", key, Escaped_Value(value));
  };
  add("Type", "Application");
  add("Name", file.stem().native());
  add("Comment", To_Utf8(shortcut.description));
  add("Exec", exec);
  add("Path", command.directory.native());
  // A desktop shows a broken image for an icon that is missing.
  std::error_code missing;
  if (const fs::path icon = Native_Path(shortcut.icon);
      !shortcut.icon.empty() && fs::is_regular_file(icon, missing)) {
    add("Icon", icon.native());
  }
  // The icon is kept here even when it was missing above, so the program still reads back the name
  // it gave.
  for (const auto& [key, member] : kOwnKeys) add(key, To_Utf8(shortcut.*member));

  if (const WinError error = Replace_File(file, text); Failed(error)) return error;
  std::error_code error;
  // Comes after the file is in place, so an error from here means that the shortcut was written
  // but may not be executable.
  fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add, error);
  return Win_Error(error.value());
}

std::optional<Shortcut> Read_Shortcut(const fs::path& file) {
  auto entries = Read_Entries(file);
  const std::vector<std::string> words = Exec_Words(entries["Exec"]);
  // Covers a file that cannot be read as well as an entry without a command.
  if (words.empty()) return std::nullopt;
  Shortcut shortcut{.target = words.front(),
                    .arguments = Join_Command_Line(std::span(words).subspan(1)),
                    .directory = entries["Path"],
                    .description = entries["Comment"],
                    .icon = entries["Icon"]};

  // Our own keys count only while nobody has edited the command through the desktop.
  Shortcut given = shortcut;
  for (const auto& [key, member] : kOwnKeys) given.*member = entries[std::string(key)];
  const Command stored = Command_Of(shortcut);
  const Command meant = Command_Of(given);
  // Commands are compared, not texts, because Exec holds the resolved form and the own keys the
  // program's form. If Exec is changed from one program to another, the programs differ and the
  // fields read from Exec, Path and Icon are returned. A changed Comment or Icon does not count as
  // an edit.
  const bool unedited = stored.program == meant.program && stored.arguments == meant.arguments &&
                        stored.directory == meant.directory;
  return unedited ? given : shortcut;
}

WinError Run_Shortcut(const fs::path& file) {
  const auto shortcut = Read_Shortcut(file);
  if (!shortcut) return WinError::FileNotFound;
  Command command = Command_Of(*shortcut);
  command.environment = {"DDIR"};
  return Start_Detached(command);
}

}  // namespace kiv

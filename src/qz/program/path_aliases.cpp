#include "qz/program/path_aliases.h"

#include <map>
#include <vector>

#include "platform/paths.h"
#include "qz/base/text.h"
#include "qz/program/modules.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"

namespace kiv {
namespace {

constexpr size_t kShortestLine = 2;

std::map<std::string, std::string, std::less<>> aliases;

std::string_view Take_Line(std::string_view& text) {
  const std::string_view line = Copy_Until_Char(text, '\n');
  text.remove_prefix(std::min(text.size(), line.size() + 1));
  return Trim_Line_Ends(line);
}

std::string_view Take_Word(std::string_view& line) {
  line = Skip_Blanks(line);
  const std::string_view word = Copy_Until_In_Set(line, kBlanksAndTabs);
  line.remove_prefix(word.size());
  return word;
}

void Add_Aliases(std::string_view text, std::string_view pathPrefix) {
  while (!text.empty()) {
    std::string_view line = Take_Line(text);
    if (line.size() < kShortestLine) continue;
    const std::string name(Take_Word(line));
    const std::string_view path = Take_Word(line);
    if (path.empty()) return;
    aliases[name] = std::string(Is_Separator(path.front()) ? pathPrefix : "").append(path);
  }
}

std::optional<std::string> Alias_Of(const FileDef& file, std::string_view pathPrefix) {
  if (auto path = Find_Path_Alias(file.logicalName)) return path;
  std::string_view name = file.externalName;
  if (name.starts_with(pathPrefix)) name.remove_prefix(pathPrefix.size());
  return Find_Path_Alias(name);
}

}  // namespace

RuntimeError Read_Path_Aliases(std::string_view fileName, std::string_view pathPrefix) {
  if (fileName.empty()) return RuntimeError::None;
  const auto text = Read_Application_File(fileName);
  if (!text) return RuntimeError::AliasFileNotOpened;
  Add_Aliases(*text, pathPrefix);

  for (const FileDef& file : File_Defs()) {
    const auto path = Alias_Of(file, pathPrefix);
    if (!path) continue;
    Set_External_Name(file.number, *path);
    Program_Host().FileRedirected(file.number, *path);
  }
  return RuntimeError::None;
}

std::optional<std::string> Find_Path_Alias(std::string_view name) {
  const auto found = aliases.find(name);
  if (found == aliases.end()) return std::nullopt;
  return found->second;
}

void Free_Path_Aliases() { aliases.clear(); }

}  // namespace kiv

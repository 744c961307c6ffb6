#include "qz/base/path_names.h"

#include <algorithm>

#include "qz/base/text.h"

namespace kiv {
namespace {

std::size_t Drive_Length(std::string_view path) {
  return path.size() >= 2 && Is_Letter(path[0]) && path[1] == ':' ? 2 : 0;
}

std::string_view Without_Extension(std::string_view path) {
  return path.substr(0, path.size() - Find_Extension(path).size());
}

// Applies the base or the extension of a target pattern to that of a name.
std::string Map_Name_Piece(std::string_view pattern, std::string_view source) {
  std::string mapped;
  for (const char c : pattern) {
    if (c == '*') return mapped.append(source);
    const std::string_view current = source.substr(0, 1);
    source.remove_prefix(current.size());
    mapped += c == '?' ? current : std::string_view(&c, 1);
  }
  return mapped;
}

}  // namespace

std::string Add_Backslash(std::string_view path) {
  std::string directory(path);
  if (!path.empty() && !Is_Path_Separator(path.back())) directory += '\\';
  return directory;
}

bool Has_Wildcards(std::string_view text) { return text.find_first_of("*?") != text.npos; }

bool Is_Root_Slash(std::string_view path) {
  path.remove_prefix(Drive_Length(path));
  return path.size() == 1 && Is_Path_Separator(path.front());
}

bool Is_Root_Name(std::string_view path) {
  const std::string_view rest = path.substr(Drive_Length(path));
  return rest.empty() || rest == "." || rest == ".." || Is_Root_Slash(path);
}

std::string_view Dir_Prefix(std::string_view path) {
  return path.substr(0, std::max(path.find_last_of(kPathSeparators) + 1, Drive_Length(path)));
}

std::string_view File_Name_Part(std::string_view path) {
  return path.substr(Dir_Prefix(path).size());
}

std::string_view Dir_Part(std::string_view path) {
  const std::string_view prefix = Dir_Prefix(path);
  const std::string_view trimmed = Trim_Right(prefix, kPathSeparators);
  const std::size_t drive = Drive_Length(path);
  return trimmed.size() > drive ? trimmed : prefix.substr(0, drive + 1);
}

std::string_view File_Base_Name(std::string_view path) {
  return Copy_Until_Char(File_Name_Part(path), '.');
}

std::string_view Find_Extension(std::string_view path) {
  const std::string_view name = File_Name_Part(path);
  return name.substr(std::min(name.rfind('.'), name.size()));
}

std::string Default_Extension(std::string_view path, std::string_view extension) {
  return Find_Extension(path).empty() ? std::string(path).append(extension) : std::string(path);
}

std::string Change_Extension(std::string_view path, std::string_view extension) {
  return std::string(Without_Extension(path)).append(extension);
}

std::string Wildcard_Name_Map(std::string_view targetPattern, std::string_view name) {
  const std::string_view pattern = File_Name_Part(targetPattern);
  name = File_Name_Part(name);
  const std::size_t dot = pattern.find('.');

  std::string mapped(Dir_Prefix(targetPattern));
  mapped += Map_Name_Piece(pattern.substr(0, dot), Without_Extension(name));
  if (dot == std::string_view::npos) return mapped;

  const std::string extension =
      Map_Name_Piece(pattern.substr(dot + 1), Skip_Char(Find_Extension(name), '.'));
  // Programs expect a final dot to be no part of a name; here the file system would keep it.
  return extension.empty() ? mapped : mapped + '.' + extension;
}

}  // namespace kiv

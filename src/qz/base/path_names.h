// The pieces of a program path, as text: nothing here touches the disk. Both "\" and "/" separate,
// and a drive is a letter and ":". A returned view points into the argument.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

inline constexpr std::string_view kPathSeparators = "\\/";

constexpr bool Is_Path_Separator(char c) { return c == '\\' || c == '/'; }

// Appends "\" unless the path is empty or ends in a separator.
std::string Add_Backslash(std::string_view path);

bool Has_Wildcards(std::string_view text);

// After an optional drive: a lone separator; for Is_Root_Name also nothing, "." or "..".
bool Is_Root_Slash(std::string_view path);
bool Is_Root_Name(std::string_view path);

// "c:\a\b.tar.gz" is the prefix "c:\a\" and the name "b.tar.gz".
std::string_view Dir_Prefix(std::string_view path);
std::string_view File_Name_Part(std::string_view path);
// "c:\a". A root keeps its separator; a bare name gives nothing.
std::string_view Dir_Part(std::string_view path);
// "b"
std::string_view File_Base_Name(std::string_view path);
// ".gz"; empty when there is none.
std::string_view Find_Extension(std::string_view path);

// The extension carries its dot.
std::string Default_Extension(std::string_view path, std::string_view extension);
std::string Change_Extension(std::string_view path, std::string_view extension);

// The name that a target pattern gives a source name: "old\*.bak" and "a.txt" give "old\a.bak".
std::string Wildcard_Name_Map(std::string_view targetPattern, std::string_view name);

}  // namespace kiv

// Two kinds of path. A *program path* is a std::string: Windows-1252, with either separator and
// in any letter case. A *native path* is a std::filesystem::path, ready for the operating system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

namespace fs = std::filesystem;

constexpr bool Is_Separator(char c) { return c == '\\' || c == '/'; }

// Each component is taken by its exact name when that exists, else by a match without regard to
// case, else as written; so the result also serves for a file yet to be made. "x.exe" also finds
// "x", and "x.dll" finds "x.so".
//
// Drive letters and shares go through the setting QZ_DRIVES, such as
// "F:=/srv/desk;\\files\apps=/mnt/apps". A drive that it does not name stands for the root.
fs::path Native_Path(std::string_view programPath);

// A native path as programs expect to see one, with backslashes.
std::string Program_Path(const fs::path& nativePath);

// A program path as a Linux user reads and writes it: the native path, in Windows-1252. For what is
// shown to a person or written into a Linux file; programs keep the form they were given.
std::string Linux_Path(std::string_view programPath);

// True for a path that begins with a separator or a drive.
bool Is_Rooted_Path(std::string_view programPath);

// For names that come from peers, lists and archives: the native path of `programPath` under
// `base`, or nothing when it is rooted or leads out of `base`, by ".." or by a symbolic link.
std::optional<fs::path> Path_Inside(const fs::path& base, std::string_view programPath);

// "*" and "?" without regard to case. A pattern ending in ".*" also matches a name without a dot.
bool Matches_Wildcards(std::string_view pattern, std::string_view name);

fs::path Executable_Path();

// This user's private (0700) folder for locks and sockets, made on demand.
fs::path Runtime_Directory();

// The user's folders by the XDG rules. They need not exist.
fs::path Home_Directory();
fs::path Config_Directory();
fs::path Data_Directory();
fs::path Temporary_Directory();

// A file name that stands for any text, whatever characters and length that has.
std::string Hashed_File_Name(std::string_view text);

}  // namespace kiv

// Between argument vectors and the one-line form that programs write and store.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The arguments after the program's name, in Windows-1252.
std::vector<std::string> Program_Arguments(int argc, const char* const* argv);

// By the Windows rules: blanks separate, double quotes group, and backslashes are special only
// before a double quote.
std::vector<std::string> Split_Command_Line(std::string_view line);

// The inverse of Split_Command_Line. Only words that need quotes get them.
std::string Join_Command_Line(std::span<const std::string> words);

// Whether a person at a terminal asks how the program is used: its first word is --help or -h.
bool Asks_For_Help(std::span<const std::string> words);

}  // namespace kiv

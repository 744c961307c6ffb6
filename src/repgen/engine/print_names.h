// The names by which print modes and papers travel between the main program and the generator.
// They are English in every language.
#pragma once

#include <span>
#include <string_view>

namespace kiv::repgen {

struct PrintName {
  std::string_view name;
  int code;
};

std::span<const PrintName> Print_Mode_Names();
// The codes are the Windows paper numbers.
std::span<const PrintName> Paper_Names();

// The exact name in either table; 0 when neither has it.
int Print_Code(std::string_view name);

}  // namespace kiv::repgen

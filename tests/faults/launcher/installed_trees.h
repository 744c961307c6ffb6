// What the launcher's fault tests install and compare: stand-in main programs and whole trees.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "support/children.h"

namespace kiv::runkiv {

// A main program that notes its version and arguments in `runs`, in the folder it runs in.
inline std::string Program_Text(std::string_view version) {
  return fmt::format("#!/bin/sh\necho {} \"$1\" >> runs\n", version);
}

// Empty when two trees hold the same names with the same contents; else the start of what differs.
inline std::string Differences(const std::filesystem::path& a, const std::filesystem::path& b) {
  const test::Outcome diff = test::Run_Command({.program = "diff", .arguments = {"-r", a, b}});
  return diff.exitCode == 0 ? "" : (diff.output + diff.errors).substr(0, 400) + "...(differ)\n";
}

}  // namespace kiv::runkiv

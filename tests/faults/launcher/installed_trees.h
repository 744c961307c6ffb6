// What the launcher's fault tests install and compare: stand-in main programs and whole trees.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/file.h"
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

// Takes the installation's lock in `lock` as a launcher holds it in its move or its rollback.
inline void Hold_Installation(const std::filesystem::path& base, File& lock) {
  std::filesystem::create_directories(base / "versions");
  ASSERT_FALSE(Failed(lock.Open(base / "versions/lock", O_RDWR | O_CREAT)));
  struct flock whole {
    .l_type = F_WRLCK
  };
  ASSERT_EQ(fcntl(lock.Get(), F_OFD_SETLK, &whole), 0);
}

}  // namespace kiv::runkiv

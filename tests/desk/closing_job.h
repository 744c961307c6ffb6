// The sample desk's end-of-day job, run by itself in an installation, as a schedule runs it.
#pragma once

#include <string>
#include <vector>

#include "support/children.h"
#include "support/locations.h"

namespace kiv::test {

// Copies the job and its report's template into the installation.
inline void Add_Closing_Job(const fs::path& installation) {
  for (const char* files : {"cierre", "reportes"}) {
    fs::copy(System_Directory() / files, installation / files, fs::copy_options::recursive);
  }
}

// Runs the job in the installation, which is its data folder's too, with these settings and
// arguments added.
inline Outcome Run_Closing_Job(const fs::path& installation,
                               std::vector<std::string> environment = {},
                               std::vector<std::string> arguments = {}) {
  environment.push_back("DDIR=" + installation.string());
  arguments.insert(arguments.begin(), "cierre");
  return Run_Command({.program = installation / "kiv",
                      .arguments = std::move(arguments),
                      .directory = installation,
                      .environment = std::move(environment)});
}

}  // namespace kiv::test

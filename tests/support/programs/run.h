// Runs built programs with the real executable, each in a system directory of its own.
//
//   EXPECT_THAT(test::Printed(program), ElementsAre("CL01", "CL02"));
//
// Inside a TEST write test::Run, since the test class has a Run of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"
#include "support/children.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv::test {

struct RunOptions {
  // Words after the program's name, such as "QZLOG=1".
  std::vector<std::string> arguments{};
  // "NAME=value" sets, a bare "NAME" removes.
  std::vector<std::string> environment{};
  // Switches the trace on with these detail letters.
  std::string trace{};
  // Gives it a screen, on which nothing is shown.
  bool windows = false;
  // Runs it as this user (through setpriv), without groups, where root is running the tests. It
  // must be able to write the log in the system directory; Own_Folders gives it a home.
  uid_t user = 0;
  // With `user`: a group that it is also in, as the user database may say that it is.
  std::optional<gid_t> alsoInGroup{};
};

// A home, run-time and temporary folder of the user's own under `where`, as the settings that
// name them to a program.
std::vector<std::string> Own_Folders(uid_t user, const fs::path& where);

// All texts are in UTF-8.
struct RunResult {
  int exitCode = 0;
  std::vector<std::string> printed;  // by Code::Print, each up to the end of its first line
  std::string log;
  std::string output;
  std::string errors;                     // standard error, where message boxes go without a screen
  std::vector<std::string> loggedErrors;  // the texts of the run-time errors
};

// RunResult::printed and RunResult::loggedErrors, from a log.
std::vector<std::string> Printed_Lines(const std::string& log);
std::vector<std::string> Logged_Errors(const std::string& log);

// A program in the background. Destruction kills it.
class RunningProgram {
 public:
  RunningProgram(Command command, fs::path log)
      : log_(std::move(log)), child_(std::move(command)) {}

  Process& Handle() { return child_.Handle(); }
  std::string Log() const;
  std::vector<std::string> Printed() const;
  // False when the program ends, or patience does, before it has printed this.
  [[nodiscard]] bool WaitForPrinted(std::string_view line);
  RunResult Finish(std::chrono::milliseconds limit = kPatience);

 private:
  fs::path log_;
  Child child_;
};

// A private system directory, which is also the programs' current one. Use it to prepare or inspect
// their files, or to run more than once over the same data. Every run has its own log. It holds the
// files that the build made, taken from the system directory or from a copy of it; a build of some
// targets only has made some of them.
class Installation {
 public:
  explicit Installation(const fs::path& system = System_Directory());

  const fs::path& Directory() const { return directory_; }
  fs::path operator/(const fs::path& name) const { return directory_ / name; }

  // These write the program's files first.
  RunResult Run(const builder::ProgramBuilder& program, const RunOptions& options = {});
  std::unique_ptr<RunningProgram> Start(const builder::ProgramBuilder& program,
                                        const RunOptions& options = {});
  // A program whose files are there already.
  std::unique_ptr<RunningProgram> Start(const std::string& name, const RunOptions& options = {});

 private:
  TempDirectory root_;
  fs::path directory_;
  int runs_ = 0;
};

RunResult Run(const builder::ProgramBuilder& program, const RunOptions& options = {});

// What the program prints. Throws unless it ends with code 0 and without a word on standard error.
std::vector<std::string> Printed(const builder::ProgramBuilder& program,
                                 const RunOptions& options = {});
// The same for a program that consists of these statements.
std::vector<std::string> Printed(const builder::Body& start, const RunOptions& options = {});

}  // namespace kiv::test

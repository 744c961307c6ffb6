#include "support/programs/run.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/code_page.h"
#include "support/locations.h"

namespace kiv::test {
namespace {

// The text that each line of the log has between the two marks; without a closing mark, up to its
// end. A mark at the very start belongs to the block of versions that opens the log.
std::vector<std::string> Marked_Texts(const std::string& log, std::string_view opening,
                                      std::string_view closing = {}) {
  std::vector<std::string> texts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();
    const size_t end = line.rfind(closing);
    if (end == std::string::npos) continue;
    line.resize(end);
    const size_t start = closing.empty() ? line.find(opening) : line.rfind(opening);
    if (start != std::string::npos && start != 0)
      texts.push_back(line.substr(start + opening.size()));
  }
  return texts;
}

// The launcher and the scheduler work in the folder that they lie in, which they learn from their
// own path; through a link they would learn the build's. The body that each loads from beside
// itself may stay a link.
bool Works_Where_It_Lies(std::string_view program) {
  return program == "runkiv" || program == "kivd";
}

// Programs are linked, but for those that work where they lie; data files are copied, because a
// test may change them. A link is the build's own file: a test that changes a program, or its
// modes, puts a file of its own in the link's place first. A build of only some targets, such as
// the fuzzers', has made only some of the programs, and the others are left out.
void Copy_System_Files(const fs::path& system, const fs::path& directory) {
  for (const std::string& name : System_Files()) {
    const fs::path source = system / name;
    if (!fs::exists(source)) continue;
    if (Works_Where_It_Lies(name)) {
      fs::copy_file(source, directory / name);
    } else if (access(source.c_str(), X_OK) == 0) {
      fs::create_symlink(source, directory / name);
    } else {
      fs::copy_file(source, directory / name);
    }
  }
}

}  // namespace

std::vector<std::string> Printed_Lines(const std::string& log) {
  return Marked_Texts(log, "QZN: ");
}

std::vector<std::string> Logged_Errors(const std::string& log) {
  return Marked_Texts(log, " [", "] [ V=]");
}

std::string RunningProgram::Log() const { return To_Utf8(Read_File(log_)); }

std::vector<std::string> RunningProgram::Printed() const { return Printed_Lines(Log()); }

bool RunningProgram::WaitForPrinted(std::string_view line) {
  const auto wasPrinted = [&] { return std::ranges::count(Printed(), line) != 0; };
  Wait_Until([&] { return wasPrinted() || !Handle().IsRunning(); });
  return wasPrinted();
}

RunResult RunningProgram::Finish(std::chrono::milliseconds limit) {
  Outcome outcome = child_.Finish(limit);
  return {outcome.exitCode,          Printed(),           Log(), std::move(outcome.output),
          std::move(outcome.errors), Logged_Errors(Log())};
}

// One level down, so that what programs put beside the system directory is private too.
Installation::Installation(const fs::path& system) : directory_(root_ / "bin") {
  fs::create_directory(directory_);
  Copy_System_Files(system, directory_);
}

RunResult Installation::Run(const builder::ProgramBuilder& program, const RunOptions& options) {
  return Start(program, options)->Finish();
}

std::unique_ptr<RunningProgram> Installation::Start(const builder::ProgramBuilder& program,
                                                    const RunOptions& options) {
  program.WriteTo(directory_);
  return Start(program.Name(), options);
}

std::unique_ptr<RunningProgram> Installation::Start(const std::string& name,
                                                    const RunOptions& options) {
  const std::string log = fmt::format("run{}.log", ++runs_);
  Command command;
  command.program = System_Directory() / "kiv";
  command.directory = directory_;
  command.arguments = options.arguments;
  command.arguments.insert(command.arguments.begin(), name);

  std::vector<std::string>& environment = command.environment;
  environment = {"DDIR=" + directory_.string(), "QZLOGFILE=" + log};
  if (!options.trace.empty())
    environment.insert(environment.end(), {"QZLOG=1", "QZ_LOG_DETAIL=" + options.trace});
  environment.emplace_back(options.windows ? "QT_QPA_PLATFORM=offscreen" : "QT_QPA_PLATFORM");
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  if (options.user != 0) {
    command.arguments.insert(
        command.arguments.begin(),
        {fmt::format("--reuid={}", options.user), fmt::format("--regid={}", options.user),
         options.alsoInGroup ? fmt::format("--groups={}", *options.alsoInGroup) : "--clear-groups",
         command.program.native()});
    command.program = "setpriv";
  }
  return std::make_unique<RunningProgram>(std::move(command), directory_ / log);
}

std::vector<std::string> Own_Folders(uid_t user, const fs::path& where) {
  const fs::path own = fs::absolute(where) / fmt::format("user-{}", user);
  for (const char* folder : {"", "home", "run", "tmp"}) {
    fs::create_directories(own / folder);
    if (chown((own / folder).c_str(), user, user) != 0)
      throw std::runtime_error("cannot give a folder to the user " + std::to_string(user));
    fs::permissions(own / folder, fs::perms::owner_all);
  }
  return {"HOME=" + (own / "home").string(), "XDG_RUNTIME_DIR=" + (own / "run").string(),
          "TMPDIR=" + (own / "tmp").string()};
}

RunResult Run(const builder::ProgramBuilder& program, const RunOptions& options) {
  return Installation().Run(program, options);
}

std::vector<std::string> Printed(const builder::ProgramBuilder& program,
                                 const RunOptions& options) {
  RunResult result = Run(program, options);
  if (result.exitCode != 0 || !result.errors.empty()) {
    throw std::runtime_error(
        fmt::format("exit code {}\n{}\nlog:{}", result.exitCode, result.errors, result.log));
  }
  return std::move(result.printed);
}

std::vector<std::string> Printed(const builder::Body& start, const RunOptions& options) {
  builder::ProgramBuilder program;
  program.Start(start);
  return Printed(program, options);
}

}  // namespace kiv::test

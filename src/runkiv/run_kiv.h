// One run of the launcher: where the installation is, its log, and the program to start.
// All paths are program paths.
#pragma once

#include <sys/types.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace kiv::runkiv {

// What the launcher makes in the installation may be written by whoever may write the
// installation's folder (see CRunKiv). While one of these lives, the umask is the one that the
// launcher was started with, for the programs that it starts.
class UsersMask {
 public:
  UsersMask();
  ~UsersMask();
  UsersMask(const UsersMask&) = delete;
  UsersMask& operator=(const UsersMask&) = delete;

 private:
  mode_t launchers_;
};

class CRunKiv {
 public:
  // Finds the installation by "ddir=" in the line, or else by the launcher's own place.
  CRunKiv(std::string_view commandLine, std::string startDirectory);

  // In lower case, as the main program gets it.
  const std::string& CommandLine() const { return commandLine_; }
  const std::string& StartDirectory() const { return startDirectory_; }
  const std::string& Ddir() const { return ddir_; }
  const std::string& BaseDirectory() const { return baseDirectory_; }
  const std::string& UpdateDirectory() const { return updateDirectory_; }
  std::string UnderBase(std::string_view relative) const {
    return fmt::format("{}\\{}", baseDirectory_, relative);
  }

  std::string Read_Marker_Line(std::string_view relative) const;
  bool Marker_Exists(std::string_view relative) const;
  // What cannot be deleted is renamed. The name may hold wildcards.
  bool Remove_Marker_File(std::string_view relative) const;

  // A new version replaces the file that names the version, and with it the name of its own
  // folder. From the moment it stays until its first run is over the old name is kept aside, so
  // that a launcher that was killed finds the rest of its work at the next start.
  bool BeginUpdate() const;
  void EndUpdate() const;
  // The old name is still kept aside: a new version stays, and its launcher ended before its
  // first run was over and the steps after it were taken.
  bool UpdateBegun() const;
  // Again, after an interrupted update was put back.
  void Find_Update_Directory();

  // Starts the main program, in a session of its own.
  // `installation`: the descriptor of the installation's lock, to pass to a program that is to
  // change the installation while this one holds it; -1 for one that runs on its own.
  bool Launch(Process& process, int installation = -1) const;

  // One entry of the shared qz.log.
  template <typename... Args>
  void Launcher_Log(fmt::format_string<Args...> format, Args&&... args) const {
    WriteLogEntry(fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  std::string ProgramPath() const { return ddir_ + "\\KIV.EXE"; }
  void WriteLogEntry(std::string_view message) const;

  std::string commandLine_;
  std::string startDirectory_;
  std::string ddir_;
  std::string baseDirectory_;
  std::string currentVersion_;
  std::string updateDirectory_;
  std::string logFile_;
};

// Programs match with or without ".exe", in any case.
bool Is_Program_Named(std::string_view path, std::string_view name);

}  // namespace kiv::runkiv

// What the loader needs from the layers above it.
#pragma once

#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/program/numbers.h"

namespace kiv {

class ProgramHost {
 public:
  virtual ~ProgramHost() = default;

  // `argument` is what the error's text names, such as a path; mostly empty.
  virtual void RaiseError(RuntimeError error, std::string_view argument) = 0;
  // The disk with the program's files is gone. Returns only while the program is finishing.
  virtual void ServerLost() = 0;
  // False once the program is finishing and wants no more objects.
  virtual bool MayLoadObjects() const = 0;
  // A path alias has given the file a new name.
  virtual void FileRedirected(FileNumber file, std::string_view path) = 0;
  // Calls Mark_Module_Reload, closes the module's windows, and later calls Release_Marked_Objects.
  virtual void CloseWindowsOfModule(ModuleNumber module) = 0;
};

// Set before the program file is opened; it must outlive the program's tables.
void Set_Program_Host(ProgramHost* host);
ProgramHost& Program_Host();

}  // namespace kiv

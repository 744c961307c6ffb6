// Loads programs into the test's own process.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"
#include "support/scratch.h"

namespace kiv::builder {

// The bytes of a file of by_hand/.
std::string Hand_Written(const std::string& name);

// A host that notes what it is told.
class Loading : public testing::Test, public ProgramHost {
 protected:
  Loading() { Set_Program_Host(this); }
  ~Loading() override { Unload(); }

  // They answer whether no error was raised.
  bool Load(const ProgramBuilder& program);
  bool LoadFile(const std::string& name);
  bool LoadImage(std::string bytes);
  void Unload();

  void RaiseError(RuntimeError error, std::string_view argument) override;
  void ServerLost() override { ADD_FAILURE() << "the server was reported lost"; }
  bool MayLoadObjects() const override { return mayLoad_; }
  void FileRedirected(FileNumber file, std::string_view path) override {
    redirected_.emplace_back(file, path);
  }
  void CloseWindowsOfModule(ModuleNumber module) override { closedModules_.push_back(module); }

  std::vector<int> errors_;
  std::string lastArgument_;
  bool mayLoad_ = true;
  std::vector<std::pair<FileNumber, std::string>> redirected_;
  std::vector<ModuleNumber> closedModules_;

 private:
  bool LoadTables();
};

}  // namespace kiv::builder

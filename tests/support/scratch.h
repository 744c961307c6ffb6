// Private places for tests. Failures throw, which fails the test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::test {

// A new directory, removed with its contents.
class TempDirectory {
 public:
  TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();

  const fs::path& Path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Gives this process and its children an empty home, settings store and run-time directory, makes
// an empty folder the current one, and takes the display away. Every test runs inside one. At its
// end the environment is as it was before, in the system's table and in the real one, whatever a
// program that ran inside the test process set.
class PrivateUser {
 public:
  PrivateUser();
  ~PrivateUser();

 private:
  std::vector<std::string> formerTable_;
  std::vector<std::string> formerEnvironment_;
  fs::path formerDirectory_;
  TempDirectory root_;
};

// While it lives, the folder is a mount of itself, into which no other folder can link; a read-only
// one cannot be written by root either. Fails the test when it cannot be made.
class OwnMount {
 public:
  enum Access { ReadOnly, Writable };

  OwnMount(fs::path folder, Access access);
  OwnMount(const OwnMount&) = delete;
  OwnMount& operator=(const OwnMount&) = delete;
  ~OwnMount();

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// Both in the system's own table and in the real environment, which libraries read.
void Set_Variable(const std::string& name, const std::string& value);
void Remove_Variable(const std::string& name);

// Makes the folders above it too. A link in its place is replaced, not written through.
void Write_File(const fs::path& path, std::string_view bytes);

// Empty when the file is missing.
std::string Read_File(const fs::path& path);

}  // namespace kiv::test

#include "support/scratch.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/file.h"

namespace kiv::test {

TempDirectory::TempDirectory() {
  std::string pattern = "/tmp/kiv-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

PrivateUser::PrivateUser() : formerDirectory_(fs::current_path()) {
  for (const char* folder : {"home", "run", "tmp", "work"}) fs::create_directory(root_ / folder);
  fs::permissions(root_ / "run", fs::perms::owner_all);
  Set_Variable("HOME", root_ / "home");
  Set_Variable("XDG_RUNTIME_DIR", root_ / "run");
  Set_Variable("TMPDIR", root_ / "tmp");
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                           "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) {
    Remove_Variable(name);
  }
  fs::current_path(root_ / "work");
}

PrivateUser::~PrivateUser() {
  std::error_code ignored;
  fs::current_path(formerDirectory_, ignored);
}

void Set_Variable(const std::string& name, const std::string& value) {
  environment::Set_Native(name, value);
  setenv(name.c_str(), value.c_str(), 1);
}

void Remove_Variable(const std::string& name) {
  environment::Remove(name);
  unsetenv(name.c_str());
}

void Write_File(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  File file;
  if (Failed(file.Open(path, O_WRONLY | O_CREAT | O_TRUNC)) || Failed(file.Write(bytes))) {
    throw std::runtime_error("cannot write " + path.native());
  }
}

std::string Read_File(const fs::path& path) { return Read_Whole_File(path).value_or(""); }

}  // namespace kiv::test

/*
 * Gives tests folders, an environment and mounts that are undone when their objects are destroyed.
 * PrivateUser records both forms of the environment and the current directory, points the process
 * into a TempDirectory, and puts the recorded state back in its destructor. Set_Variable and
 * Remove_Variable change the two forms together, which keeps them in step.
 */
#include "support/scratch.h"

#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/file.h"

namespace kiv::test {

TempDirectory::TempDirectory() {
  // mkdtemp writes the chosen name over the six X's, so `pattern` must be a writable string, and
  // it holds the real path afterwards.
  std::string pattern = "/tmp/kiv-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

std::vector<std::string> Real_Environment() {
  std::vector<std::string> settings;
  for (char** setting = environ; *setting != nullptr; ++setting) settings.emplace_back(*setting);
  return settings;
}

std::string Name_Of(const std::string& setting) { return setting.substr(0, setting.find('=')); }

}  // namespace

// The former state is read in the initialisers, before the body changes any of it.
PrivateUser::PrivateUser()
    : formerTable_(environment::Native_Block()),
      formerEnvironment_(Real_Environment()),
      formerDirectory_(fs::current_path()) {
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
  // root_ is destroyed after this body has run, so the process leaves its work folder first.
  fs::current_path(formerDirectory_, ignored);
  for (const std::string& setting : environment::Native_Block()) {
    environment::Remove(Name_Of(setting));
  }
  for (const std::string& setting : formerTable_) {
    const std::string name = Name_Of(setting);
    // Skips the name and its '=': in "HOME=/x" the name has 4 characters and the value begins at
    // 5.
    environment::Set_Native(name, std::string_view(setting).substr(name.size() + 1));
  }
  // Setting by setting, as the tests themselves change it: other threads may be reading it.
  for (const std::string& setting : Real_Environment()) {
    const std::string name = Name_Of(setting);
    const auto kept = std::ranges::find_if(
        formerEnvironment_, [&](const std::string& former) { return Name_Of(former) == name; });
    if (kept == formerEnvironment_.end()) unsetenv(name.c_str());
  }
  for (const std::string& setting : formerEnvironment_) {
    const std::string name = Name_Of(setting);
    const char* value = setting.c_str() + name.size() + 1;
    const char* now = std::getenv(name.c_str());
    // Only a variable that is missing or differs is written, so those that the test left alone are
    // not touched.
    if (now == nullptr || std::strcmp(now, value) != 0) setenv(name.c_str(), value, 1);
  }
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
  // An installation links the system's programs: writing through a link would change the build.
  if (fs::is_symlink(path)) fs::remove(path);
  File file;
  if (Failed(file.Open(path, O_WRONLY | O_CREAT | O_TRUNC)) || Failed(file.Write(bytes))) {
    throw std::runtime_error("cannot write " + path.native());
  }
}

// Where the read gives no value the result is empty, just as for an empty file.
std::string Read_File(const fs::path& path) { return Read_Whole_File(path).value_or(""); }

OwnMount::OwnMount(fs::path folder, Access access) : folder_(std::move(folder)) {
  // Linux ignores MS_RDONLY when a bind mount is made, so a read-only one takes a second call that
  // remounts it.
  mounted_ = mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  if (mounted_ && (access == Writable || mount(nullptr, folder_.c_str(), nullptr,
                                               MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0))
    return;
  // The text is taken before umount2 can change errno. The mount is undone here because the
  // destructor does not run when the constructor throws.
  const std::string why = std::strerror(errno);
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  throw std::runtime_error("cannot mount " + folder_.native() + " on itself: " + why);
}

OwnMount::~OwnMount() {
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace kiv::test

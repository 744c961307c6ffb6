#include "platform/paths.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/code_page.h"
#include "platform/environment.h"

namespace kiv {
namespace {

bool Exists(const fs::path& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool Has_Drive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = Ansi_Upper(path[0]);
  return letter >= 'A' && letter <= 'Z';
}

std::string With_Slashes(std::string_view path) {
  std::string result(path);
  std::ranges::replace(result, '\\', '/');
  return result;
}

std::string_view Take_Until(std::string_view& text, char separator) {
  const std::string_view piece = text.substr(0, text.find(separator));
  text.remove_prefix(std::min(piece.size() + 1, text.size()));
  return piece;
}

// `path` has forward slashes.
std::string Without_Drive(std::string path) {
  if (!Has_Drive(path) && !path.starts_with("//")) return path;
  const std::string setting = With_Slashes(environment::Get("QZ_DRIVES").value_or(""));
  for (std::string_view entries = setting; !entries.empty();) {
    std::string_view folder = Take_Until(entries, ';');
    const std::string_view root = Take_Until(folder, '=');
    if (root.empty() || !Equal_Ignoring_Case(root, path.substr(0, root.size()))) continue;
    if (Has_Drive(root) || path.size() == root.size() || path[root.size()] == '/') {
      return fmt::format("{}/{}", folder, path.substr(root.size()));
    }
  }
  return Has_Drive(path) ? "/" + path.substr(2) : path;
}

// The name and what it is called here when it is a program or a library.
std::vector<std::string> Spellings_Of(std::string_view name) {
  constexpr size_t kExtensionLength = 4;
  std::vector<std::string> spellings{std::string(name)};
  if (name.size() > kExtensionLength) {
    const std::string stem(name.substr(0, name.size() - kExtensionLength));
    const std::string extension = Ansi_Lower(name.substr(stem.size()));
    if (extension == ".exe") spellings.push_back(stem);
    if (extension == ".dll") spellings.push_back(stem + ".so");
  }
  return spellings;
}

std::optional<fs::path> Find_Entry(const fs::path& folder, std::string_view name) {
  if (fs::path exact = folder / To_Utf8(name); Exists(exact)) return exact;
  std::optional<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; entry != end;
       entry.increment(error)) {
    const fs::path candidate = entry->path().filename();
    if (!Equal_Ignoring_Case(From_Utf8(candidate.native()), name)) continue;
    // The least of several, so that the choice does not depend on the order of the listing.
    if (!found || folder / candidate < *found) found = folder / candidate;
  }
  return found;
}

fs::path Resolve_Component(const fs::path& folder, std::string_view name) {
  std::error_code ignored;
  for (const std::string& spelling : Spellings_Of(name)) {
    const auto entry = Find_Entry(folder, spelling);
    // An application's folder is often named like its program, and is not that program.
    if (entry && (spelling == name || !fs::is_directory(*entry, ignored))) return *entry;
  }
  return folder / To_Utf8(name);
}

fs::path Resolve_Under(fs::path folder, std::string_view path) {
  const bool namesFolder = path.ends_with('/');
  while (!path.empty()) {
    const std::string_view name = Take_Until(path, '/');
    if (!name.empty()) folder = Resolve_Component(folder, name);
  }
  return namesFolder ? folder / "" : folder;
}

bool Matches_Exactly(std::string_view pattern, std::string_view name) {
  size_t inPattern = 0;
  size_t inName = 0;
  size_t lastStar = pattern.npos;
  size_t starEnd = 0;
  while (inName < name.size()) {
    const char wanted = inPattern < pattern.size() ? pattern[inPattern] : '\0';
    if (wanted == '*') {
      lastStar = inPattern++;
      starEnd = inName;
    } else if (wanted == '?' || (wanted && Ansi_Upper(wanted) == Ansi_Upper(name[inName]))) {
      ++inPattern;
      ++inName;
    } else if (lastStar != pattern.npos) {
      inPattern = lastStar + 1;
      inName = ++starEnd;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of('*', inPattern) == pattern.npos;
}

std::optional<fs::path> Folder_Setting(std::string_view name) {
  const auto value = environment::Get_Native(name);
  if (!value || !value->starts_with('/')) return std::nullopt;
  return *value;
}

// Anyone can plant a folder of a known name in /tmp, so ownership and mode are checked.
bool Make_Private_Directory(const fs::path& path) {
  mkdir(path.c_str(), S_IRWXU);
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder that stands in for XDG_RUNTIME_DIR when a session has none.
fs::path Own_Runtime_Folder(const fs::path& temporary) {
  return temporary / fmt::format("kiv-{}", geteuid());
}

// Qt warns when XDG_RUNTIME_DIR is missing and then picks a folder of its own. Every program of the
// system sets it, while it still has one thread, to the folder where its locks and sockets live.
[[maybe_unused]] const bool runtimeSettingProvided = [] {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (given != nullptr && given[0] == '/') return false;
  const char* temporary = std::getenv("TMPDIR");
  const fs::path own =
      Own_Runtime_Folder(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
  return Make_Private_Directory(own) && setenv("XDG_RUNTIME_DIR", own.c_str(), 1) == 0;
}();

}  // namespace

fs::path Native_Path(std::string_view programPath) {
  const std::string path = Without_Drive(With_Slashes(programPath));
  if (fs::path exact = To_Utf8(path); Exists(exact)) return exact;
  return Resolve_Under(path.starts_with('/') ? "/" : "", path);
}

std::string Program_Path(const fs::path& nativePath) {
  std::string path = From_Utf8(nativePath.native());
  std::ranges::replace(path, '/', '\\');
  return path;
}

std::string Linux_Path(std::string_view programPath) {
  return From_Utf8(Native_Path(programPath).native());
}

bool Is_Rooted_Path(std::string_view programPath) {
  return (!programPath.empty() && Is_Separator(programPath.front())) || Has_Drive(programPath);
}

std::optional<fs::path> Path_Inside(const fs::path& base, std::string_view programPath) {
  if (Is_Rooted_Path(programPath) || programPath.find('\0') != programPath.npos) return {};
  const fs::path folder = base.empty() ? "." : base;
  const fs::path relative = fs::path(With_Slashes(programPath)).lexically_normal();
  const fs::path path = Resolve_Under(folder, relative.native());

  std::error_code error;
  const fs::path realBase = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return std::nullopt;
  const fs::path realPath = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) return std::nullopt;
  const fs::path way = realPath.lexically_relative(realBase);
  // What is still a link after resolving is a dangling one, which a write would follow.
  if (way.empty() || *way.begin() == ".." || fs::is_symlink(realPath, error)) return std::nullopt;
  return path;
}

bool Matches_Wildcards(std::string_view pattern, std::string_view name) {
  if (Matches_Exactly(pattern, name)) return true;
  return pattern.ends_with(".*") && Matches_Exactly(pattern.substr(0, pattern.size() - 2), name);
}

fs::path Executable_Path() {
  // Read once: the link changes when an update replaces the file.
  static const fs::path path = fs::read_symlink("/proc/self/exe");
  return path;
}

fs::path Runtime_Directory() {
  fs::path inTemporary = Own_Runtime_Folder(Temporary_Directory());
  // Our own stand-in holds the locks itself, as it does for a program that never saw it set.
  if (const auto parent = Folder_Setting("XDG_RUNTIME_DIR"); parent && *parent != inTemporary) {
    if (Make_Private_Directory(*parent / "kiv")) return *parent / "kiv";
  }
  if (Make_Private_Directory(inTemporary)) return inTemporary;
  fs::path atHome = Home_Directory() / ".kiv-run";
  Make_Private_Directory(atHome);
  return atHome;
}

fs::path Home_Directory() {
  if (const auto home = Folder_Setting("HOME")) return *home;
  const passwd* account = getpwuid(geteuid());
  return account != nullptr ? account->pw_dir : "/";
}

fs::path Config_Directory() {
  return Folder_Setting("XDG_CONFIG_HOME").value_or(Home_Directory() / ".config");
}

fs::path Data_Directory() {
  return Folder_Setting("XDG_DATA_HOME").value_or(Home_Directory() / ".local/share");
}

fs::path Temporary_Directory() { return Folder_Setting("TMPDIR").value_or("/tmp"); }

std::string Hashed_File_Name(std::string_view text) {
  // FNV-1a: the names must stay the same from one version to the next.
  constexpr uint64_t kFnvOffsetBasis = 0xCBF29CE484222325;
  constexpr uint64_t kFnvPrime = 0x100000001B3;
  uint64_t hash = kFnvOffsetBasis;
  for (const char byte : text) hash = (hash ^ static_cast<uint8_t>(byte)) * kFnvPrime;
  return fmt::format("{:016x}", hash);
}

}  // namespace kiv

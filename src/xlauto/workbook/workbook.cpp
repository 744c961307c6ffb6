#include "xlauto/workbook/workbook.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/env.h"
#include "xlauto/workbook/xlsx_file.h"

namespace kiv::xlauto {
namespace {

constexpr int kUsualVersion = 16;
constexpr size_t kLongestSheetName = 31;
constexpr std::string_view kExtension = ".xlsx";

bool Is_Valid_Sheet_Name(std::string_view name) {
  const auto isForbidden = [](unsigned char c) {
    return c < ' ' || std::string_view("[]:*?/\\").find(static_cast<char>(c)) != std::string::npos;
  };
  return !name.empty() && name.size() <= kLongestSheetName && name.front() != '\'' &&
         name.back() != '\'' && std::ranges::none_of(name, isForbidden);
}

constexpr std::string_view kTemporaryPrefix = "export-";
// A viewer may take a moment to open what it was handed.
constexpr auto kViewerGrace = std::chrono::minutes(1);

// Readable by its user alone. The name tells which bridge made it.
fs::path New_Temporary_File() {
  std::string path =
      (Temporary_Directory() / fmt::format("{}{}-XXXXXX", kTemporaryPrefix, getpid()))
          .string()
          .append(kExtension);
  if (!Descriptor(mkstemps(path.data(), kExtension.size())).IsOpen()) {
    throw AutomationError{"No temporary file can be made"};
  }
  return path;
}

// "export-<bridge>-XXXXXX.xlsx"; an older name carries no bridge.
std::optional<pid_t> Bridge_Of(std::string_view name) {
  name.remove_prefix(kTemporaryPrefix.size());
  pid_t bridge = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), bridge);
  if (error != std::errc{} || end == name.data() || *end != '-') return std::nullopt;
  return bridge;
}

// In the order of how surely a viewer has the file.
enum class Hold {
  None,
  Opened,  // some process has the file open
  Locked,  // LibreOffice has it, which marks a document that it has open with a lock file beside it
};

// Other programs keep the file itself open, and the system names it there by its real path,
// whatever links the temporary folder is reached through.
Hold Viewer_Hold(const fs::path& file) {
  std::error_code ignored;
  const fs::path lock = file.parent_path() / (".~lock." + file.filename().string() + "#");
  if (fs::exists(lock, ignored)) return Hold::Locked;
  const fs::path real = fs::weakly_canonical(file, ignored);
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", ignored)) {
    for (const fs::directory_entry& open : fs::directory_iterator(
             process.path() / "fd", fs::directory_options::skip_permission_denied, ignored)) {
      const fs::path opened = fs::read_symlink(open.path(), ignored);
      if (opened == real || opened == file) return Hold::Opened;
    }
  }
  return Hold::None;
}

// Returns once the workbook has gone: soon after a viewer that held it lets go of it, and at the
// end of the grace when none takes it. A file held open, and not locked, may have been the
// desktop's opener looking into it for its type before it starts the viewer, which may come seconds
// later on its first start: letting go of it counts only once the viewer has had that time.
void Remove_When_Let_Go(const fs::path& file) {
  constexpr auto kLook = std::chrono::milliseconds(500);
  constexpr auto kViewerStart = std::chrono::seconds(15);
  // A viewer may close the file before it takes the lock, so letting go counts once it lasts.
  constexpr int kLooksFree = 3;
  const auto handed = std::chrono::steady_clock::now();
  Hold held = Hold::None;  // the most that was seen
  int looksFree = 0;
  std::error_code ignored;
  while (fs::exists(file, ignored)) {
    const Hold hold = Viewer_Hold(file);
    held = std::max(held, hold);
    const auto waited = std::chrono::steady_clock::now() - handed;
    looksFree = hold == Hold::None ? looksFree + 1 : 0;
    const bool letGo = looksFree >= kLooksFree;
    if ((held == Hold::Locked && letGo) ||
        (held == Hold::Opened && letGo && waited >= kViewerStart) ||
        (held == Hold::None && waited >= kViewerGrace)) {
      fs::remove(file, ignored);
      return;
    }
    std::this_thread::sleep_for(kLook);
  }
}

// The bridge ends when its work is done, and its viewer may only then open the workbook. So a
// process of its own, in a session of its own and holding none of the bridge's descriptors, keeps
// the workbook as long as the viewer holds it. The bridge may have started the toolkit's threads
// for an error box by then; what runs after the fork keeps to file calls and the C library's
// allocator, which stays usable in a child. When that process cannot start, or is ended early, the
// next export's sweep removes the workbook.
void Keep_For_Viewer(const fs::path& file) {
  const pid_t first = fork();
  if (first < 0) return;
  if (first > 0) {
    int status = 0;
    TEMP_FAILURE_RETRY(waitpid(first, &status, 0));
    return;
  }
  setsid();
  if (fork() != 0) _exit(EXIT_SUCCESS);
  const int none = open("/dev/null", O_RDWR);
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(none, standard);
  close_range(STDERR_FILENO + 1, ~0U, 0);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  Remove_When_Let_Go(file);
  _exit(EXIT_SUCCESS);
}

bool Is_Left_Over(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kExtension)) return false;
  struct stat status {};
  if (lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != geteuid()) {
    return false;
  }
  if (const auto bridge = Bridge_Of(name); bridge && Process_Exists(*bridge)) return false;
  std::error_code ignored;
  const auto age = fs::file_time_type::clock::now() - fs::last_write_time(entry.path(), ignored);
  return age >= kViewerGrace && Viewer_Hold(entry.path()) == Hold::None;
}

}  // namespace

void Workbook::AddSheet() {
  std::string name = UnusedDefaultName();
  sheets_.emplace_back().name_ = std::move(name);
}

Worksheet& Workbook::Sheet(int number) {
  if (number < 1 || number > SheetCount()) {
    throw AutomationError{fmt::format("There is no sheet {}", number)};
  }
  return sheets_[number - 1];
}

void Workbook::Rename(Worksheet& sheet, std::string_view name) {
  if (!Is_Valid_Sheet_Name(name)) {
    throw AutomationError{fmt::format("<{}> is not a name for a sheet", name)};
  }
  if (Worksheet* holder = Find(name); holder != nullptr && holder != &sheet) {
    if (!holder->hasDefaultName_) throw AutomationError{fmt::format("<{}> is taken", name)};
    holder->name_ = UnusedDefaultName();
  }
  sheet.name_ = name;
  sheet.hasDefaultName_ = false;
}

void Workbook::SaveAs(fs::path path) {
  if (!path.has_extension()) path += kExtension;
  Write_Xlsx_File(sheets_, path);
  savedPath_ = std::move(path);
}

Worksheet* Workbook::Find(std::string_view name) {
  const auto found = std::ranges::find_if(
      sheets_, [&](const Worksheet& sheet) { return Equal_Ignoring_Case(sheet.Name(), name); });
  return found == sheets_.end() ? nullptr : &*found;
}

std::string Workbook::UnusedDefaultName() {
  for (int number = 1;; ++number) {
    std::string name = fmt::format("Sheet{}", number);
    if (Find(name) == nullptr) return name;
  }
}

std::optional<int> Application::Installed_Version() {
  const std::optional<std::string> setting = Get_Env("QZ_EXCEL_VERSION");
  const int version = setting ? std::atoi(setting->c_str()) : kUsualVersion;
  return version == 0 ? std::nullopt : std::optional(version);
}

Application::Application() { Sweep_Left_Workbooks(); }

Application::~Application() {
  std::error_code ignored;
  for (const fs::path& file : unviewed_) fs::remove(file, ignored);
  for (const fs::path& file : viewed_) Keep_For_Viewer(file);
}

void Application::LeaveToUser(int viewerOutput) {
  if (!visible_) return;
  for (Workbook& workbook : workbooks_) {
    if (!workbook.SavedPath()) {
      const fs::path temporary = New_Temporary_File();
      unviewed_.push_back(temporary);
      workbook.SaveAs(temporary);
    }
    const std::string path = From_Utf8(workbook.SavedPath()->native());
    if (Failed(Open_With_Desktop(path, viewerOutput))) {
      throw AutomationError{fmt::format("No program opens the workbook <{}>", path)};
    }
    if (std::erase(unviewed_, *workbook.SavedPath()) != 0) viewed_.push_back(*workbook.SavedPath());
  }
}

void Sweep_Left_Workbooks() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(Temporary_Directory(), ignored)) {
    if (Is_Left_Over(entry)) fs::remove(entry.path(), ignored);
  }
}

}  // namespace kiv::xlauto

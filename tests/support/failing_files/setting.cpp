/*
 * Builds the NAME=value environment settings that load a library of failing file calls into a
 * program and tell it what to fail, stop or kill, and where. The builders wrap one setting of
 * their own in Settings, which adds what each run needs besides; some append a second setting
 * after that. Joined merges two such lists into one. Two functions work after the run instead:
 * they read a list file named in the settings and undo on disk what it records, as a lost write
 * would.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "support/failing_files/failing_files.h"
#include "support/scratch.h"

namespace kiv::test {
namespace {

// Gives three entries: the preload, the caller's setting and the sanitizer options. Every
// builder's list therefore repeats the first and last of them, which is why lists are combined
// with Joined and not simply appended.
std::vector<std::string> Settings(std::string setting) {
  // The sanitizer's run-time would refuse to come after the library.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept in front, parted by a colon. With
  // ASAN_OPTIONS=detect_leaks=0 the entry is ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0;
  // with the variable unset it holds the last option alone.
  return {fmt::format("LD_PRELOAD={}", KIV_FAILING_FILES_LIBRARY), std::move(setting),
          fmt::format("ASAN_OPTIONS={}{}verify_asan_link_order=0", sanitizer ? sanitizer : "",
                      sanitizer ? ":" : "")};
}

}  // namespace

// The path is made absolute against the caller's current folder, so it stays right in a program
// that runs in another one.
std::vector<std::string> Unreadable_File(const fs::path& path) {
  return Settings(fmt::format("UNREADABLE_FILE={}", fs::absolute(path).string()));
}

std::vector<std::string> Uncreatable_Files(std::string_view text) {
  return Settings(fmt::format("UNCREATABLE_FILES={}", text));
}

std::vector<std::string> Unrenamable_Files(std::string_view text) {
  return Settings(fmt::format("UNRENAMABLE_FILES={}", text));
}

std::vector<std::string> Filled_Before_Rename(std::string_view text) {
  return Settings(fmt::format("FILLED_BEFORE_RENAME={}", text));
}

std::vector<std::string> No_Extended_Attributes() { return Settings("NO_EXTENDED_ATTRIBUTES=1"); }

std::vector<std::string> Unsynced_Removals(std::string_view text) {
  return Settings(fmt::format("UNSYNCED_REMOVALS={}", text));
}

// Give the same list to Take_Back_Unsynced_Renames once the program is gone.
std::vector<std::string> Unsynced_Renames(std::string_view text, const fs::path& list) {
  std::vector<std::string> settings = Settings(fmt::format("UNSYNCED_RENAMES={}", text));
  settings.push_back(fmt::format("UNSYNCED_RENAMES_LIST={}", fs::absolute(list).string()));
  return settings;
}

// Undoes the renames in the list and returns how many entries it could undo. Lines without a tab,
// or of four characters or fewer, are passed over.
int Take_Back_Unsynced_Renames(const fs::path& list) {
  std::vector<std::pair<fs::path, fs::path>> renames;
  std::istringstream lines(Read_File(list));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    // The old name starts at the fifth character and the new one follows the tab. In "1234/d/a", a
    // tab, "/d/b", the tab is at 8, so four characters from 4 give /d/a and the rest from 9 gives
    // /d/b.
    if (line.size() > 4 && tab != line.npos)
      renames.emplace_back(line.substr(4, tab - 4), line.substr(tab + 1));
  }
  int takenBack = 0;
  // The last rename goes back first. After a to b and then b to c, c returns to b and then b to a;
  // in the order of the list, b would not be found and the file would stop at b.
  for (auto rename = renames.rbegin(); rename != renames.rend(); ++rename) {
    const auto& [from, to] = *rename;
    std::error_code error;
    // The status is that of a link itself, so a link whose target is missing is still moved back.
    // A name that is gone has nothing to undo and is not counted.
    if (!fs::exists(fs::symlink_status(to, error))) continue;
    // A folder whose making did not reach the disk is lost with all that it holds.
    if (from == "-") {
      if (fs::remove_all(to, error) > 0) ++takenBack;
      continue;
    }
    // The old folder may have gone since. An error here does not stay: the rename sets the code
    // anew, and that alone decides the count.
    fs::create_directories(from.parent_path(), error);
    fs::rename(to, from, error);
    if (!error) ++takenBack;
  }
  // Each list is used once, so a later run with the same path does not find these entries again.
  fs::remove(list);
  return takenBack;
}

// Give the same list to Empty_Unsynced_Files afterwards.
std::vector<std::string> Unsynced_Data(std::string_view text, const fs::path& list) {
  std::vector<std::string> settings = Settings(fmt::format("UNSYNCED_DATA={}", text));
  settings.push_back(fmt::format("UNSYNCED_DATA_LIST={}", fs::absolute(list).string()));
  return settings;
}

// Cuts the listed files to no bytes but leaves their names in place. A line is a whole path here,
// with no prefix. The result counts lines, so a file listed twice counts twice.
int Empty_Unsynced_Files(const fs::path& list) {
  int emptied = 0;
  std::istringstream lines(Read_File(list));
  for (std::string line; std::getline(lines, line);) {
    std::error_code error;
    // A link is not a regular file by this status, so its target is never emptied through it.
    if (line.empty() || !fs::is_regular_file(fs::symlink_status(line, error))) continue;
    fs::resize_file(line, 0, error);
    if (!error) ++emptied;
  }
  fs::remove(list);
  return emptied;
}

std::vector<std::string> Killed_After_Sync(std::string_view text) {
  return Settings(fmt::format("KILLED_AFTER_SYNC={}", text));
}

// Adds the number to the list of Killed_After_Sync, so both settings must reach the program
// together.
std::vector<std::string> Killed_After_Syncs(std::string_view text, int count) {
  std::vector<std::string> settings = Killed_After_Sync(text);
  settings.push_back(fmt::format("KILLED_AFTER_SYNCS={}", count));
  return settings;
}

std::vector<std::string> Stopped_After_Sync(std::string_view text) {
  return Settings(fmt::format("STOPPED_AFTER_SYNC={}", text));
}

std::vector<std::string> Stopped_After_Rename(std::string_view text) {
  return Settings(fmt::format("STOPPED_AFTER_RENAME={}", text));
}

std::vector<std::string> Stopped_At_Open(std::string_view text) {
  return Settings(fmt::format("STOPPED_AT_OPEN={}", text));
}

std::vector<std::string> Stopped_At_Writing_Open(std::string_view text) {
  return Settings(fmt::format("STOPPED_AT_WRITING_OPEN={}", text));
}

std::vector<std::string> Stopped_At_Lock(std::string_view text) {
  return Settings(fmt::format("STOPPED_AT_LOCK={}", text));
}

std::vector<std::string> Stopped_After_Shared_Lock(std::string_view text) {
  return Settings(fmt::format("STOPPED_AFTER_SHARED_LOCK={}", text));
}

std::vector<std::string> Stopped_After_Creation(std::string_view text) {
  return Settings(fmt::format("STOPPED_AFTER_CREATION={}", text));
}

// The target goes in as written, not made absolute like the list files above, so a relative one
// stays relative.
std::vector<std::string> Linked_At_Creation(std::string_view start, const fs::path& target) {
  std::vector<std::string> settings = Settings(fmt::format("LINKED_AT_CREATION={}", start));
  settings.push_back(fmt::format("LINKED_TO={}", target.string()));
  return settings;
}

std::vector<std::string> Unsyncable_Files(std::string_view text) {
  return Settings(fmt::format("UNSYNCABLE_FILES={}", text));
}

std::vector<std::string> Failing_Truncates(std::string_view text) {
  return Settings(fmt::format("FAILING_TRUNCATES={}", text));
}

std::vector<std::string> Failing_Syncs(std::string_view text) {
  return Settings(fmt::format("FAILING_SYNCS={}", text));
}

std::vector<std::string> Failing_Fstats(std::string_view text) {
  return Settings(fmt::format("FAILING_FSTATS={}", text));
}

std::vector<std::string> Nameless_Fstat(std::string_view text) {
  return Settings(fmt::format("NAMELESS_FSTAT={}", text));
}

std::vector<std::string> Unsyncable_Folders(std::string_view text) {
  return Settings(fmt::format("UNSYNCABLE_FOLDERS={}", text));
}

// The folder is made here if need be; one that exists already is accepted, so several programs can
// be given the same.
std::vector<std::string> Locks_Seen_Only_By(const fs::path& machine) {
  fs::create_directories(machine);
  return Settings(fmt::format("PRIVATE_LOCKS={}", fs::absolute(machine).string()));
}

std::vector<std::string> Whole_File_Locks_Seen_Only_By(const fs::path& machine) {
  fs::create_directories(machine);
  return Settings(fmt::format("PRIVATE_WHOLE_LOCKS={}", fs::absolute(machine).string()));
}

// Gives four entries, not six, as Joined drops the second preload and sanitizer options.
std::vector<std::string> No_Locks_Seen_Beyond(const fs::path& machine) {
  return Joined(Locks_Seen_Only_By(machine), Whole_File_Locks_Seen_Only_By(machine));
}

std::vector<std::string> On_Host(std::string_view name) {
  return Settings(fmt::format("HOST_NAME={}", name));
}

// Where both lists set a name, the first list's value stays. Two lists from the same builder thus
// do not add up: KILLED_AFTER_SYNC=a joined with KILLED_AFTER_SYNC=b keeps only a.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  for (const std::string& setting : second) {
    const std::string name = setting.substr(0, setting.find('='));
    // Whole names are compared, so UNSYNCED_RENAMES does not shut out UNSYNCED_RENAMES_LIST.
    if (std::ranges::none_of(first, [&](const std::string& given) {
          return given.substr(0, given.find('=')) == name;
        })) {
      first.push_back(setting);
    }
  }
  return first;
}

std::vector<std::string> Killed_After_Write(std::string_view text) {
  return Settings(fmt::format("KILLED_AFTER_WRITE={}", text));
}

std::vector<std::string> Killed_After_Write_Past_Failure(std::string_view ending) {
  return Settings(fmt::format("KILLED_AFTER_WRITE_PAST_FAILURE={}", ending));
}

// The variable's name differs from the function's here and in the other builders that fail once.
std::vector<std::string> Write_Failing_Once_After(std::string_view ending) {
  return Settings(fmt::format("FAILED_WRITE_AFTER={}", ending));
}

std::vector<std::string> Stopped_At_Read_Past_Failure(std::string_view ending) {
  return Settings(fmt::format("STOPPED_AT_READ_PAST_FAILURE={}", ending));
}

std::vector<std::string> Failing_Writes(std::string_view ending) {
  return Settings(fmt::format("FAILING_WRITES={}", ending));
}

std::vector<std::string> Short_Writes(std::string_view ending) {
  return Settings(fmt::format("SHORT_WRITES={}", ending));
}

std::vector<std::string> Killed_In_Write(std::string_view text) {
  return Settings(fmt::format("KILLED_IN_WRITE={}", text));
}

std::vector<std::string> Process_Locks(std::string_view text) {
  return Settings(fmt::format("PROCESS_LOCKS={}", text));
}

std::vector<std::string> Exclusive_Locks_Need_Writing(std::string_view text) {
  return Settings(fmt::format("EXCLUSIVE_LOCKS_NEED_WRITING={}", text));
}

std::vector<std::string> Sync_Failing_Once(std::string_view ending) {
  return Settings(fmt::format("FAILED_SYNC_OF={}", ending));
}

std::vector<std::string> Removal_Failing_Once(std::string_view ending) {
  return Settings(fmt::format("FAILED_REMOVAL_OF={}", ending));
}

// Has another variable than Sync_Failing_Once, so Joined keeps both.
std::vector<std::string> Sync_Failing_Once_After(std::string_view ending) {
  return Settings(fmt::format("FAILED_SYNC_AFTER={}", ending));
}

}  // namespace kiv::test

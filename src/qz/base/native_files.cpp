/*
 * Copies, moves, renames and deletes single entries under Windows-like rules that Linux does not
 * enforce itself: files in use, running programs and read-only files are refused. Copy_Entry and
 * Delete_Entry look at the entry itself, pass what they would destroy through Check_Removable, and
 * only then act. Move_Entry is built from these two and Rename_Entry, which falls back to copying
 * a whole tree when the target is on another file system. Failures of system calls travel in errno
 * until Win_Error turns them into a WinError, so nothing that may change errno can come between.
 */
#include "qz/base/native_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"

#include "qz/base/running_files.h"

namespace kiv {
namespace {

constexpr std::size_t kCopyBufferSize = 1 << 20;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kExecuteBits = 0111;

// A file that somebody holds without sharing may not be replaced, renamed or deleted.
WinError Check_Not_In_Use(const fs::path& path) {
  // An answer from here settles the matter, and no lock is tried.
  if (const auto shared = Is_Running_File_Shared(path))
    return *shared ? WinError::SharingViolation : WinError::None;
  File file;
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a named pipe from
  // waiting for a writer. What cannot be opened counts as not in use.
  if (Failed(file.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK))) return WinError::None;
  const bool inUse = file.LockExclusive() == WinError::SharingViolation;
  return inUse ? WinError::SharingViolation : WinError::None;
}

// Linux would let a running program be replaced, and it would then run half of each version.
bool Is_Running_Program(const fs::path& path, const struct stat& status) {
  if (!S_ISREG(status.st_mode) || (status.st_mode & kExecuteBits) == 0) return false;
  const std::optional<struct stat> ourselves = Status_Of("/proc/self/exe");
  // The program that is running this code does not count, so it can replace or delete its own
  // file.
  if (ourselves && Is_Same_File(*ourselves, status)) return false;
  // Linux refuses to open a program for writing while it runs. Without O_TRUNC the attempt changes
  // nothing in a file that does open.
  return File().Open(path, O_WRONLY) == WinError::SharingViolation;
}

// A program that loads its body, NAME.so, from beside itself runs that too.
bool Is_Body_Of_Running_Program(const fs::path& path) {
  if (path.extension() != ".so") return false;
  // For "/opt/tool.so" the question is whether "/opt/tool" is running.
  const fs::path program = fs::path(path).replace_extension();
  const std::optional<struct stat> status = Status_Of(program);
  return status && Is_Running_Program(program, *status);
}

// `status` has to be that of the entry itself, so that a link is judged as a link and not by what
// it leads to. `clear` lifts the read-only rule alone; directories and files in use are refused
// either way.
WinError Check_Removable(const fs::path& path, const struct stat& status, bool clear) {
  if (S_ISDIR(status.st_mode) || (Is_Read_Only(status) && !clear)) return WinError::AccessDenied;
  return Is_Running_Program(path, status) || Is_Body_Of_Running_Program(path)
             ? WinError::SharingViolation
             : Check_Not_In_Use(path);
}

// The link's text is copied as it stands, so a relative link is resolved from its new place. It is
// read before the target is removed, so a failed read costs nothing, and the removal is needed
// because create_symlink does not replace. A target that is missing is no error for remove.
WinError Copy_Link(const fs::path& source, const fs::path& target) {
  std::error_code error;
  const fs::path destination = fs::read_symlink(source, error);
  if (!error) fs::remove(target, error);
  if (!error) fs::create_symlink(destination, target, error);
  return error ? Win_Error(error.value(), target) : WinError::None;
}

// The target changes only when the whole copy is on the disk, with the source's times.
WinError Copy_Contents(const fs::path& source, const struct stat& status, const fs::path& target,
                       mode_t mode) {
  // Where it stands, as it was looked at: a pipe that somebody put at its name since is refused,
  // not waited on.
  File input;
  if (const WinError error = Open_Standing_File(input, source); Failed(error)) return error;
  // Only a sharing violation stops the copy; other failures to lock are passed over.
  if (input.LockShared() == WinError::SharingViolation) return WinError::SharingViolation;

  // A private file stays so while it is copied.
  FileReplacement output(target, FileReplacement::Holding::Locked,
                         FileReplacement::Drafting::Beside, mode);
  output.SetMode(mode);
  std::string bytes;
  // A read shorter than the buffer ends the loop. A file of exactly 1 MiB therefore takes a second
  // read, which brings nothing.
  do {
    if (const WinError error = input.Read(kCopyBufferSize, bytes); Failed(error)) return error;
    if (const WinError error = output.Write(bytes); Failed(error)) return error;
  } while (bytes.size() == kCopyBufferSize);
  // Set after the last write, which would otherwise change the modification time again.
  output.SetTimes({status.st_atim, status.st_mtim});
  return output.Commit();
}

WinError Copy_Regular_File(const fs::path& source, const struct stat& status,
                           const fs::path& target) {
  // A program that is replaced by an update must still run.
  const std::optional<struct stat> replaced = Status_Of(target);
  // A source with 0644 over a target with 0755 gives 0644 | 0111 = 0755. The mask leaves out the
  // set-user-ID, set-group-ID and sticky bits.
  const mode_t mode =
      (status.st_mode & kPermissionBits) | (replaced ? replaced->st_mode & kExecuteBits : 0);
  return Copy_Contents(source, status, target, mode);
}

// Goes down into real directories only; a link to a directory is copied as a link. The entries are
// listed before the target is made, so an unreadable directory leaves no empty copy. The first
// error ends the work, and the caller has to clear away what was copied by then.
WinError Copy_Whole(const fs::path& source, const fs::path& target) {
  if (!Is_Real_Directory(source)) return Copy_Entry(source, target, false);
  const Matches entries = Entries_Of(source);
  if (Failed(entries.error)) return entries.error;
  WinError error = Outcome_Of(mkdir(target.c_str(), kNewDirectoryMode), target);
  for (const fs::path& entry : entries.paths) {
    if (!Failed(error)) error = Copy_Whole(entry, target / entry.filename());
  }
  return error;
}

WinError Move_Across_File_Systems(const fs::path& source, const fs::path& target) {
  if (Own_Status_Of(target)) return WinError::AlreadyExists;
  std::error_code removal;
  if (const WinError error = Copy_Whole(source, target); Failed(error)) {
    // With AlreadyExists the directory may be somebody else's, made since the check above, so it
    // is left alone.
    if (error != WinError::AlreadyExists && Is_Real_Directory(target))
      fs::remove_all(target, removal);
    return error;
  }
  // The source goes only after everything has been copied. If removing it fails, the copy stays.
  fs::remove_all(source, removal);
  return removal ? Win_Error(removal.value(), source) : WinError::None;
}

}  // namespace

std::optional<struct stat> Status_Of(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// Callers read errno right after an empty answer to learn the reason.
std::optional<struct stat> Own_Status_Of(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool Leads_To_Directory(const fs::path& path) {
  const auto status = Status_Of(path);
  return status && S_ISDIR(status->st_mode);
}

bool Is_Real_Directory(const fs::path& path) {
  const auto status = Own_Status_Of(path);
  return status && S_ISDIR(status->st_mode);
}

// A link that leads nowhere comes back as it is, because canonical fails on it.
fs::path Followed(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path destination = fs::canonical(path, error);
  return error ? path : destination;
}

// Reads errno, so the system call should be written as the argument, with nothing run after it.
WinError Outcome_Of(int result, const fs::path& path) {
  return result == 0 ? WinError::None : Win_Error(errno, path);
}

bool Write_Fully(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) return false;
    // A write may take only part: of 10 bytes it may take 4, and the next round offers the other
    // 6. An interrupted write takes none and is repeated.
    if (written > 0) bytes.remove_prefix(written);
  }
  return true;
}

Matches Entries_Of(const fs::path& directory, std::string_view pattern) {
  Matches matches;
  std::error_code error;
  for (fs::directory_iterator entry(directory.empty() ? "." : directory, error), end;
       !error && entry != end; entry.increment(error)) {
    if (Matches_Wildcards(pattern, Program_Name_Of(entry->path()))) {
      // Built from the directory as given, so an empty one yields bare names without "./". The
      // pattern is compared with the program's spelling, but the native name is kept.
      matches.paths.push_back(directory / entry->path().filename());
    }
  }
  // A listing that breaks off gives the error alone, without the entries found so far.
  if (error) return {Win_Error(error.value(), directory / "*")};
  std::ranges::sort(matches.paths);
  return matches;
}

Matches Find_Matches(std::string_view programPath) {
  const std::string_view pattern = File_Name_Part(programPath);
  if (!Has_Wildcards(pattern)) {
    const fs::path path = Native_Path(programPath);
    // Looks at the entry itself, so a link that leads nowhere is still found.
    if (!Own_Status_Of(path)) return {Win_Error(errno, path)};
    return {WinError::None, {path}};
  }
  Matches matches = Entries_Of(Native_Path(Dir_Prefix(programPath)), pattern);
  if (!Failed(matches.error) && matches.paths.empty() && pattern != "*" && pattern != "*.*") {
    matches.error = WinError::FileNotFound;
  }
  return matches;
}

std::string Program_Name_Of(const fs::path& path) { return From_Utf8(path.filename().string()); }

WinError Copy_Entry(const fs::path& source, const fs::path& target, bool clear) {
  const std::optional<struct stat> status = Own_Status_Of(source);
  if (!status) return Win_Error(errno, source);
  if (!S_ISREG(status->st_mode) && !S_ISLNK(status->st_mode)) return WinError::AccessDenied;

  if (const std::optional<struct stat> replaced = Own_Status_Of(target)) {
    std::error_code ignored;
    // Copying a link onto the file it leads to must stop here: Copy_Link would remove that file
    // and leave a link to itself. The first test also covers a link that leads nowhere, on which
    // equivalent fails.
    if (Is_Same_File(*status, *replaced) || fs::equivalent(source, target, ignored)) {
      return WinError::SharingViolation;
    }
    if (const WinError error = Check_Removable(target, *replaced, clear); Failed(error))
      return error;
  }
  return S_ISLNK(status->st_mode) ? Copy_Link(source, target)
                                  : Copy_Regular_File(source, *status, target);
}

WinError Move_Entry(const fs::path& source, const fs::path& target, bool clear) {
  // Rename_Entry never replaces, so without `clear` an existing target ends in AlreadyExists. With
  // it, the target is copied over and the source deleted afterwards; if that deletion fails, both
  // remain.
  if (!clear || !Own_Status_Of(target)) return Rename_Entry(source, target);
  const WinError error = Copy_Entry(source, target, clear);
  return Failed(error) ? error : Delete_Entry(source, clear);
}

WinError Rename_Entry(const fs::path& source, const fs::path& target) {
  if (!Own_Status_Of(source)) return Win_Error(errno, source);
  if (const WinError error = Check_Not_In_Use(source); Failed(error)) return error;
  if (Rename_Without_Replacing(source, target)) return WinError::None;
  // The file systems differ, so rename cannot do it; errno is still that of the attempt.
  if (errno == EXDEV) return Move_Across_File_Systems(source, target);
  return errno == EEXIST ? WinError::AlreadyExists : Win_Error(errno, target);
}

WinError Delete_Entry(const fs::path& path, bool clear) {
  const std::optional<struct stat> status = Own_Status_Of(path);
  if (!status) return Win_Error(errno, path);
  // unlink itself ignores the file's own write permission, so the read-only rule rests on this
  // check.
  if (const WinError error = Check_Removable(path, *status, clear); Failed(error)) return error;
  return Outcome_Of(unlink(path.c_str()), path);
}

fs::path Rename_Target(const fs::path& source, std::string_view programPath) {
  fs::path target = Native_Path(programPath);
  // When the new name leads back to the source, as "README" may to "readme", the spelling asked
  // for replaces the last part.
  if (target == source) target.replace_filename(To_Utf8(File_Name_Part(programPath)));
  return target;
}

// One success and two failures give kPartialFailure plus the number of the first failure. Failures
// alone give just that number.
void Tally::Count(WinError outcome) {
  (Failed(outcome) ? someFailed_ : someSucceeded_) = true;
  Note(outcome);
}

void Tally::Note(WinError error) {
  if (!Failed(firstError_)) firstError_ = error;
}

int Tally::Result() const {
  if (!Failed(firstError_)) return 0;
  return Number_Of(firstError_) + (someSucceeded_ && someFailed_ ? kPartialFailure : 0);
}

}  // namespace kiv

/*
 * Carries out zip and unzip requests on top of libzip. Both entry points parse the arguments into
 * a Request and open the archive through an owning handle that discards pending changes unless it
 * is released. Packing gathers and checks the source files first, queues them in the archive, and
 * writes everything at zip_close; only then may sources be removed. Unpacking checks the layout
 * for overlaps, then hands each matching member to one Extraction, which decides whether to keep,
 * link or write it and remembers a full disk. Failures are reported where they are found, and the
 * most severe code becomes the result.
 */
#include "platform/archives/zip.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "platform/archives/zip_layout.h"
#include "platform/code_page.h"
#include "platform/disk_space.h"

namespace kiv {
namespace {

constexpr std::string_view kZipLetters = "0123456789Djmqru";
constexpr std::string_view kUnzipLetters = "Cjnoqu";
constexpr size_t kBlockSize = 64 * 1024;
constexpr int kUnixModeShift = 16;

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The names are a view into the caller's arguments, which must outlive the request.
struct Request {
  std::string letters;
  std::string archive;
  std::span<const std::string> names;

  bool Has(char letter) const { return letters.find(letter) != letters.npos; }
};

std::optional<Request> Parse_Request(std::span<const std::string> arguments,
                                     std::string_view knownLetters, const ArchiveContext& context) {
  Request request;
  // Only the first argument can hold options: "-rj" gives the letters "rj", and whatever follows
  // is the archive and the names. One unknown letter rejects the whole request.
  if (!arguments.empty() && arguments.front().starts_with('-')) {
    request.letters = arguments.front().substr(1);
    arguments = arguments.subspan(1);
  }
  if (arguments.empty() || request.letters.find_first_not_of(knownLetters) != std::string::npos) {
    context.reportFailure(fmt::format("error: invalid arguments (-{})", request.letters));
    return std::nullopt;
  }
  request.archive = arguments.front();
  request.names = arguments.subspan(1);
  return request;
}

// The deleter is zip_discard, so every early return after a successful open drops the queued
// changes and leaves the archive on disk as it was.
Archive Open_Archive(const fs::path& path, int flags, const ArchiveContext& context) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), flags, &code), zip_discard);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    context.reportFailure(
        fmt::format("error: cannot open {}: {}", Program_Path(path), zip_error_strerror(&error)));
    zip_error_fini(&error);
  }
  return archive;
}

// --- Packing

std::vector<SourceFile> Files_To_Add(const Request& request, const fs::path& archive,
                                     const ArchiveContext& context) {
  std::vector<SourceFile> files;
  for (const std::string& name : request.names) {
    std::vector<SourceFile> found =
        Find_Sources(context, name, request.Has('r') ? Descent::WholeTree : Descent::ItselfOnly);
    if (found.empty()) context.reportFailure(fmt::format("warning: name not matched: {}", name));
    for (SourceFile& file : found) {
      // The archive may lie in a tree that is being packed, and must not be added to itself.
      if (Are_Same_File(file.path, archive)) continue;
      if (file.isDirectory && (request.Has('j') || request.Has('D'))) continue;
      // Dropping the directories can make names collide: "a/x.txt" and "b/x.txt" both become
      // "x.txt", which Find_Name_Clash then catches.
      if (request.Has('j')) file.member = fs::path(file.member).filename();
      // The closing slash marks a directory member, and also sorts it ahead of its contents.
      if (file.isDirectory) file.member += '/';
      files.push_back(std::move(file));
    }
  }
  return files;
}

// One of two such files would be lost.
const SourceFile* Find_Name_Clash(std::vector<SourceFile>& files) {
  // Sorting puts equal names side by side, so comparing neighbours is enough. It also puts "a/"
  // before "a/b", an order that Remove_Sources relies on. The same file named twice is no clash.
  // The pointer returned points into the sorted vector and holds only until that changes.
  std::ranges::stable_sort(files, {}, &SourceFile::member);
  const auto clash =
      std::ranges::adjacent_find(files, [](const SourceFile& a, const SourceFile& b) {
        return !a.isDirectory && a.member == b.member && !Are_Same_File(a.path, b.path);
      });
  return clash != files.end() ? &*clash : nullptr;
}

bool Holds_Current_Copy(zip_t* archive, const SourceFile& file) {
  zip_stat_t member;
  if (zip_stat(archive, file.member.c_str(), 0, &member) != 0) return false;
  // Stored times are even, so an odd one was kept a second early.
  return file.isDirectory || Modification_Time(file.path).value_or(0) <= member.mtime + 1;
}

bool Add_Member(zip_t* archive, const SourceFile& file, const Request& request) {
  if (file.isDirectory) {
    // zip_dir_add fails for a name that is already there, so an existing directory counts as
    // added.
    return Holds_Current_Copy(archive, file) ||
           zip_dir_add(archive, file.member.c_str(), ZIP_FL_ENC_GUESS) >= 0;
  }
  // This only describes the source; libzip reads the file's data during zip_close, so the file
  // must still exist then.
  zip_source_t* source = zip_source_file(archive, file.path.c_str(), 0, -1);
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, file.member.c_str(), source, ZIP_FL_OVERWRITE);
  // The archive takes over the source only when the add succeeds; after a failure it is still ours
  // to free.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  // The last digit wins, so "-1r9" packs at level 9. Level 0 stores the data unpacked, and without
  // a digit libzip's default applies.
  const size_t digit = request.letters.find_last_of("0123456789");
  if (digit == std::string::npos) return true;
  const int level = request.letters[digit] - '0';
  return zip_set_file_compression(archive, index, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                  level) == 0;
}

// In reverse order, so that a directory is empty by its turn.
void Remove_Sources(const std::vector<SourceFile>& files) {
  std::error_code ignored;
  // A directory that still holds anything else is not empty, so its removal fails and it stays.
  for (auto file = files.rbegin(); file != files.rend(); ++file) fs::remove(file->path, ignored);
}

// --- Unpacking

class Extraction {
 public:
  Extraction(zip_t* archive, const Request& request, const ArchiveContext& context)
      : archive_(archive), request_(request), context_(context) {}

  // After a member that did not fit on the disk, nothing more is tried.
  bool Stopped() const { return diskFull_; }

  ZipResult Extract(const zip_stat_t& member, const std::string& name) {
    const bool isDirectory = name.ends_with('/');
    if (isDirectory && request_.Has('j')) return ZipResult::Done;
    // With 'j' only the part after the last slash counts: "a/b.txt" gives "b.txt". A name without
    // a slash is kept whole, because npos + 1 wraps to 0.
    const auto target = Path_Inside(context_.directory,
                                    request_.Has('j') ? name.substr(name.rfind('/') + 1) : name);
    if (!target) return Fail(name, "it lies outside the target directory");
    // Appending an empty component gives the directory's path a trailing separator, so its parent
    // path is the directory itself and it is created too.
    if (Failed(Create_Parent_Directories(isDirectory ? *target / "" : *target))) {
      return Fail(name, "its directory cannot be made", ZipResult::CannotWriteMember);
    }
    if (isDirectory || KeepsLocalCopy(*target, member.mtime)) return ZipResult::Done;
    context_.reportProgress(fmt::format("extracting: {}", name));
    return S_ISLNK(UnixMode(member)) ? MakeLink(member, name, *target)
                                     : MakeFile(member, name, *target);
  }

 private:
  ZipResult Fail(std::string_view name, std::string_view reason,
                 ZipResult result = ZipResult::MemberFailed) const {
    context_.reportFailure(fmt::format("error: {} was not extracted: {}", name, reason));
    return result;
  }

  bool KeepsLocalCopy(const fs::path& target, std::time_t memberTime) const {
    // The order matters: 'n' keeps any existing file, even beside 'o'. Then 'o' alone overwrites
    // regardless of age, while 'u', with or without 'o', and no letter at all compare the times.
    if (request_.Has('n')) return Modification_Time(target).has_value();
    if (request_.Has('o') && !request_.Has('u')) return false;
    return Is_At_Least_As_New(target, memberTime);
  }

  mode_t UnixMode(const zip_stat_t& member) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive_, member.index, 0, &system, &attributes);
    // Unix archivers keep the mode in the upper 16 bits: 0x81ED0000 gives 0100755, a regular file
    // with execute bits. For other systems the answer is 0, so such a member is never taken for a
    // link and gains no execute bits.
    return system == ZIP_OPSYS_UNIX ? attributes >> kUnixModeShift : 0;
  }

  // False when the member cannot be read to its end, its checksum is wrong, or `take` refuses.
  bool Read(const zip_stat_t& member, const std::function<bool(std::string_view)>& take) const {
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
        zip_fopen_index(archive_, member.index, 0), zip_fclose);
    std::string block(kBlockSize, '\0');
    // The loop goes on at total == size, because only a further read shows the end and lets libzip
    // check the checksum. A member of 100,000 bytes takes reads of 65,536 and 34,464, then one of
    // 0. Data beyond the stated size ends the loop with false.
    for (zip_uint64_t total = 0; file && total <= member.size;) {
      const zip_int64_t count = zip_fread(file.get(), block.data(), block.size());
      if (count <= 0) return count == 0;
      if (!take({block.data(), static_cast<size_t>(count)})) break;
      total += count;
    }
    return false;
  }

  // What was written of a member that does not fit goes with the unfinished replacement.
  ZipResult MakeFile(const zip_stat_t& member, std::string_view name, const fs::path& target) {
    FileReplacement file(target);
    WinError error = WinError::None;
    const bool read = Read(member, [&](std::string_view bytes) {
      if (!Leaves_Disk_Reserve(target.parent_path(), bytes.size())) error = WinError::DiskFull;
      if (!Failed(error)) error = file.Write(bytes);
      return !Failed(error);
    });
    if (error == WinError::DiskFull) {
      diskFull_ = true;
      return Fail(name, "the disk would be left with less than a tenth free",
                  ZipResult::CannotWriteMember);
    }
    // A failed read without a write error means that the archive is at fault, not the disk.
    // Returning before Commit keeps the existing target.
    if (!read && !Failed(error)) return Fail(name, "it is damaged or enciphered");
    file.AddModeBits(UnixMode(member) & (S_IXUSR | S_IXGRP | S_IXOTH));
    file.SetTimes(Modification_Times(member.mtime));
    if (Failed(file.Commit()))
      return Fail(name, "it cannot be written", ZipResult::CannotWriteMember);
    return ZipResult::Done;
  }

  // Only links that lead downwards are made: no chain of those can leave the directory.
  ZipResult MakeLink(const zip_stat_t& member, std::string_view name,
                     const fs::path& target) const {
    std::string text;
    // A link's data is the path it points to. Text that reaches 64 KiB is refused, which bounds
    // the memory used.
    const bool read = Read(
        member, [&](std::string_view bytes) { return text.append(bytes).size() < kBlockSize; });
    const fs::path destination = text;
    // Any ".." component is refused, even in "a/../b", which would stay inside; a name such as
    // "a..b" passes, as whole components are compared.
    if (!read || destination.is_absolute() ||
        std::count(destination.begin(), destination.end(), "..") > 0) {
      return Fail(name, "it is a link that may leave the target directory");
    }
    std::error_code error;
    // create_symlink fails on an existing name, so the old file goes first. If it cannot be
    // removed, the next call fails and sets the error instead.
    fs::remove(target, error);
    fs::create_symlink(destination, target, error);
    return error ? Fail(name, "it cannot be written", ZipResult::CannotWriteMember)
                 : ZipResult::Done;
  }

  zip_t* archive_;
  const Request& request_;
  const ArchiveContext& context_;
  bool diskFull_ = false;
};

std::string With_Slashes(std::string name) {
  std::ranges::replace(name, '\\', '/');
  return name;
}

}  // namespace

ZipResult Zip_Main_Entry(std::span<const std::string> arguments, const ArchiveContext& context) {
  const auto request = Parse_Request(arguments, kZipLetters, context);
  if (!request) return ZipResult::UnknownZipOption;
  const fs::path path = context.Resolve(request->archive);
  std::vector<SourceFile> files = Files_To_Add(*request, path, context);
  // This comes before the archive is opened and before 'u' drops files, so a clash is refused even
  // when one of the two is already up to date.
  if (const SourceFile* clash = Find_Name_Clash(files)) {
    context.reportFailure(
        fmt::format("error: two files would be named {}", From_Utf8(clash->member)));
    return ZipResult::UnknownZipOption;
  }
  Archive archive = Open_Archive(path, ZIP_CREATE, context);
  if (!archive) return ZipResult::DamagedArchive;
  if (request->Has('u')) {
    std::erase_if(files,
                  [&](const SourceFile& file) { return Holds_Current_Copy(archive.get(), file); });
  }
  if (files.empty()) {
    context.reportFailure(fmt::format("error: nothing to do ({})", request->archive));
    return ZipResult::NothingToDo;
  }

  const bool added = std::ranges::all_of(files, [&](const SourceFile& file) {
    context.reportProgress(fmt::format("adding: {}", From_Utf8(file.member)));
    return Add_Member(archive.get(), file, *request);
  });
  if (!added || zip_close(archive.get()) != 0) {
    context.reportFailure(
        fmt::format("error: cannot write {}: {}", request->archive, zip_strerror(archive.get())));
    // After a failed zip_close the handle is still owned here, so its error text can be read and
    // the deleter then discards it.
    return ZipResult::CannotWriteArchive;
  }
  std::ignore = archive.release();  // zip_close has freed it
  if (request->Has('m')) Remove_Sources(files);
  return ZipResult::Done;
}

ZipResult Unzip_Main_Entry(std::span<const std::string> arguments, const ArchiveContext& context) {
  const auto request = Parse_Request(arguments, kUnzipLetters, context);
  if (!request) return ZipResult::UnknownUnzipOption;
  const fs::path path = context.Resolve(request->archive);
  const Archive archive = Open_Archive(path, ZIP_RDONLY, context);
  if (!archive) return ZipResult::ArchiveNotFound;
  // This must come before the first extraction, so that nothing is written from such an archive.
  if (Members_Overlap(path)) {
    context.reportFailure(
        fmt::format("error: invalid zip file with overlapped components (possible zip bomb): {}",
                    request->archive));
    return ZipResult::DamagedArchive;
  }

  Extraction extraction(archive.get(), *request, context);
  // Each pattern is struck off once a member matches it; those left at the end are reported.
  std::vector<std::string> unmatched(request->names.begin(), request->names.end());
  ZipResult result = ZipResult::Done;
  for (zip_int64_t index = 0; index < zip_get_num_entries(archive.get(), 0); ++index) {
    zip_stat_t member;
    if (zip_stat_index(archive.get(), index, 0, &member) != 0) return ZipResult::DamagedArchive;
    // Names and patterns both get forward slashes, so "docs\*.txt" can match "docs/a.txt", and the
    // slash tests in Extract work for either style.
    const std::string name = With_Slashes(From_Utf8(member.name));
    const auto matches = [&](const std::string& pattern) {
      return Matches_Wildcards(With_Slashes(pattern), name);
    };
    if (!request->names.empty() && std::ranges::none_of(request->names, matches)) continue;
    std::erase_if(unmatched, matches);
    // The codes grow with severity here: after a damaged member (2) and one that could not be
    // written (50), the result is 50, whatever their order.
    result = std::max(result, extraction.Extract(member, name));
    if (extraction.Stopped()) return result;
  }
  for (const std::string& name : unmatched) {
    context.reportFailure(fmt::format("caution: filename not matched: {}", name));
  }
  // An unmatched name changes the result only when all else went well; a damaged member still
  // gives 2, not 11.
  return result == ZipResult::Done && !unmatched.empty() ? ZipResult::NoMatch : result;
}

}  // namespace kiv

#include "qz/base/updates/file_list.h"

#include <fmt/chrono.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/directories.h"
#include "qz/base/local_time.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr size_t kFieldCount = 10;

// The leading digits; a number too long for 32 bits is the largest, never 0, which is the checksum
// of a missing file.
std::uint32_t Leading_Number(std::string_view text) {
  text = Trim_Left(text);
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc::result_out_of_range ? std::numeric_limits<std::uint32_t>::max()
                                                 : number;
}

std::string Key_Of(std::string_view name) {
  std::string key = Ansi_Lower(name);
  std::ranges::replace(key, '/', '\\');
  if (key.ends_with(".exe")) return Change_Extension(key, "");
  return key.ends_with(".so") ? Change_Extension(key, ".dll") : key;
}

// A field ends at a backtick or at a line end, whichever comes first.
class FieldReader {
 public:
  explicit FieldReader(std::string text) : text_(std::move(text)) {
    std::erase(text_, '\r');
    rest_ = text_;
  }

  bool AtEnd() const { return rest_.empty(); }
  bool OnlyBlankLinesLeft() const { return Skip_White(rest_).empty(); }
  std::string_view Field() { return TakeUntil("`\n"); }

  void SkipHeader(int lines) {
    for (int line = 0; lines > 0 ? line < lines : rest_.starts_with('$'); ++line) TakeUntil("\n");
  }

 private:
  std::string_view TakeUntil(std::string_view ends) {
    const std::string_view taken = rest_.substr(0, rest_.find_first_of(ends));
    rest_.remove_prefix(std::min(taken.size() + 1, rest_.size()));
    return taken;
  }

  std::string text_;
  std::string_view rest_;
};

struct Record {
  FileListEntry entry;
  bool wellFormed = false;
};

// A name, and digits wherever the format has a date, a time or a number.
bool Is_Well_Formed(const std::array<std::string_view, kFieldCount>& fields) {
  constexpr size_t kName = 3;
  constexpr size_t kDate = 4;
  constexpr size_t kLastNumber = 8;
  const auto digits = [](std::string_view text) {
    return std::ranges::all_of(Trim(text), [](char c) { return c >= '0' && c <= '9'; });
  };
  return !fields[kName].empty() && std::all_of(&fields[kDate], &fields[kLastNumber] + 1, digits);
}

std::optional<Record> Read_Entry(FieldReader& reader) {
  std::array<std::string_view, kFieldCount> fields;
  for (std::string_view& field : fields) {
    if (reader.AtEnd()) return std::nullopt;
    field = reader.Field();
  }
  reader.Field();  // what stands between the last backtick and the line end
  auto letter = [](std::string_view field) { return field.empty() ? ' ' : field.front(); };
  return Record{.entry = FileListEntry{.type = letter(fields[0]),
                                       .flag = letter(fields[1]),
                                       .third = letter(fields[2]),
                                       .name = std::string(fields[3]),
                                       .date = std::string(fields[4]),
                                       .time = std::string(fields[5]),
                                       .number = Leading_Number(fields[6]),
                                       .crc = Leading_Number(fields[7]),
                                       .size = Leading_Number(fields[8]),
                                       .text = std::string(fields[9])},
                .wellFormed = Is_Well_Formed(fields)};
}

// Year, month, day, hour, minute and second.
std::array<std::uint32_t, 6> Parse_Date_Time(std::string_view date, std::string_view time) {
  auto part = [](std::string_view text, size_t start, size_t length) {
    return Leading_Number(text.substr(std::min(start, text.size()), length));
  };
  return {part(date, 0, 4), part(date, 4, 2), part(date, 6, 2),
          part(time, 0, 2), part(time, 2, 2), part(time, 4, 2)};
}

std::uint32_t Crc32_Of(const fs::path& path) {
  File file;
  if (Failed(file.Open(path, O_RDONLY | O_NONBLOCK))) return 0;
  std::array<Bytef, 65536> chunk;
  uLong crc = 0;
  for (ssize_t count; (count = TEMP_FAILURE_RETRY(read(file.Get(), chunk.data(), chunk.size())));) {
    if (count < 0) return 0;
    crc = crc32_z(crc, chunk.data(), count);
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

void FileList::Merge(FileListEntry entry) {
  const auto [known, isNew] = byName_.try_emplace(Key_Of(entry.name));
  if (!isNew) {
    if (Compare_Entry_Dates(*known->second, entry) >= 0) return;
    entries_.erase(known->second);
  }
  known->second = entries_.insert(entries_.end(), std::move(entry));
}

const FileListEntry* FileList::Find(std::string_view name) const {
  const auto found = byName_.find(Key_Of(name));
  return found == byName_.end() ? nullptr : &*found->second;
}

std::vector<FileListEntry> FileList::Verify(bool flaggedOnly,
                                            std::string_view baseDirectory) const {
  // Lists name many files in few folders, and resolving a folder costs more than reading a file.
  std::unordered_map<std::string_view, std::optional<std::string>> folders;
  const fs::path base = Native_Path(baseDirectory);
  std::vector<FileListEntry> mismatches;
  for (const FileListEntry& entry : entries_) {
    if (flaggedOnly && entry.flag != kCheckedAtStart) continue;
    const auto [folder, isNew] = folders.try_emplace(Dir_Prefix(entry.name));
    if (isNew) {
      if (const auto inside = Path_Inside(base, folder->first))
        folder->second = Program_Path(*inside / "");
    }
    if (!folder->second ||
        File_Crc32(*folder->second + std::string(File_Name_Part(entry.name))) != entry.crc) {
      mismatches.push_back(entry);
    }
  }
  return mismatches;
}

bool Read_File_List(std::string_view path, FileList& list, int headerLines, char flag) {
  auto text = Read_Whole_File(Native_Path(path));
  if (!text) return false;
  FieldReader reader(std::move(*text));
  reader.SkipHeader(headerLines);
  bool anyParsed = false;
  std::vector<FileListEntry> taken;
  while (!reader.OnlyBlankLinesLeft()) {
    auto record = Read_Entry(reader);
    if (!record) return false;
    anyParsed = anyParsed || record->wellFormed;
    if (flag == 0 || record->entry.flag == flag) taken.push_back(std::move(record->entry));
  }
  // A version has files. An emptied list, one of header lines only, or bytes that only happen to
  // hold backticks, is no list, and must not pass for one with nothing in it to check.
  if (!anyParsed) return false;
  for (FileListEntry& entry : taken) list.Merge(std::move(entry));
  return true;
}

bool Write_File_List(std::string_view path, const FileList& list) {
  std::string text;
  for (const FileListEntry& e : list.Entries()) {
    text += fmt::format("{}`{}`{}`{}`{}`{}`{}`{}`{}`{}`\r\n", e.type, e.flag, e.third, e.name,
                        e.date, e.time, e.number, e.crc, e.size, e.text);
  }
  Create_Directory_Path(path, false);
  return !Failed(Replace_File(Native_Path(path), text));
}

std::vector<NamedNumber> Read_Simple_List(std::string_view path) {
  FieldReader reader(Read_Whole_File(Native_Path(path)).value_or(""));
  std::vector<NamedNumber> list;
  while (!reader.OnlyBlankLinesLeft()) {
    list.push_back({.name = std::string(reader.Field()), .number = Leading_Number(reader.Field())});
    reader.Field();
  }
  return list;
}

std::uint32_t File_Crc32(std::string_view path) { return Crc32_Of(Native_Path(path)); }

char File_Type_Of(std::string_view name) {
  const std::string extension = Ansi_Lower(Find_Extension(name));
  if (extension == ".gz") return 'Z';
  if (extension == ".exe" || extension == ".dll") return 'X';
  if (extension == ".fed" || extension == ".fex") return 'F';
  if (extension == ".dat" || extension == ".idx") return 'D';
  return name.empty() ? ' ' : 'O';
}

bool Is_Data_File_Of(std::string_view stem, std::string_view listName) {
  return File_Type_Of(listName) == 'D' && Equal_Ignoring_Case(Change_Extension(listName, ""), stem);
}

int Compare_Entry_Dates(const FileListEntry& a, const FileListEntry& b) {
  const auto order = Parse_Date_Time(a.date, a.time) <=> Parse_Date_Time(b.date, b.time);
  return (order > 0) - (order < 0);
}

bool Entries_Equal(const FileListEntry& a, const FileListEntry& b) {
  auto exact = [](const FileListEntry& e) {
    return std::tie(e.type, e.flag, e.third, e.date, e.time, e.number, e.crc, e.size);
  };
  return exact(a) == exact(b) && Equal_Ignoring_Case(a.name, b.name) &&
         Equal_Ignoring_Case(a.text, b.text);
}

bool Entry_Less(const FileListEntry& a, const FileListEntry& b) {
  auto order = [](const FileListEntry& e) {
    return std::tuple(e.type, e.third, Ansi_Lower(e.name));
  };
  return order(a) < order(b);
}

bool Entry_Matches_File_Time(const FileListEntry& entry, std::time_t modified) {
  return entry.date + entry.time == Format_File_Time(modified);
}

std::string First_Free_Name(std::string_view name) {
  std::string candidate(name);
  for (int number = 1; Path_Exists(candidate); ++number)
    candidate = fmt::format("{}.{}", name, number);
  return candidate;
}

std::string Format_File_Time(std::time_t time) {
  return fmt::format("{:%Y%m%d%H%M%S}", Local_Time_Parts(time));
}

void Make_Runnable_If_Program(std::string_view path) {
  constexpr std::string_view kElfMagic = "\177ELF";
  const fs::path native = Native_Path(path);
  File file;
  std::string start;
  if (!Failed(file.Open(native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)))
    file.Read(kElfMagic.size(), start);
  if (start != kElfMagic && !start.starts_with("#!") && File_Type_Of(path) != 'X') return;
  std::error_code ignored;
  fs::permissions(native, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ignored);
}

}  // namespace kiv

// File lists (".aa"): the files of a version with their dates and checksums. The updater and the
// launcher share them. docs/operations.md gives the format.
#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

// The launcher checks the files with this flag before every start.
inline constexpr char kCheckedAtStart = 'X';

struct FileListEntry {
  char type = ' ';  // see File_Type_Of
  char flag = ' ';
  char third = ' ';
  std::string name;  // under the base directory
  std::string date;  // YYYYMMDD
  std::string time;  // HHMMSS
  std::uint32_t number = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::string text;
};

// Entries in the order they came, one for each name. Names match without regard to case or
// separator, and programs and libraries by either of their names ("kiv.exe" is "kiv").
class FileList {
 public:
  FileList() = default;
  FileList(FileList&&) = default;
  FileList& operator=(FileList&&) = default;

  // An entry of a known name replaces the old one, at the end, only when it is newer.
  void Merge(FileListEntry entry);
  const FileListEntry* Find(std::string_view name) const;
  const std::list<FileListEntry>& Entries() const { return entries_; }

  // The entries whose file has another checksum, or whose name leads out of the base directory.
  std::vector<FileListEntry> Verify(bool flaggedOnly, std::string_view baseDirectory) const;

 private:
  std::list<FileListEntry> entries_;
  std::unordered_map<std::string, std::list<FileListEntry>::iterator> byName_;
};

// Merges the file into the list: after `headerLines` lines, or with 0 after those that begin with
// '$'; with a flag, only the entries that have it. False, and nothing merged, when the file cannot
// be read, is cut short in the middle of an entry, or holds no entry that has a name and digits
// for its date, time and numbers: an empty list, or one of header lines only, is no list.
bool Read_File_List(std::string_view path, FileList& list, int headerLines = 0, char flag = 0);
bool Write_File_List(std::string_view path, const FileList& list);

struct NamedNumber {
  std::string name;
  std::uint32_t number = 0;
};

// Lines of "name`number`text". Empty when the file cannot be read.
std::vector<NamedNumber> Read_Simple_List(std::string_view path);

// The standard CRC-32 of the contents; 0 for a file that cannot be read.
std::uint32_t File_Crc32(std::string_view path);

// 'Z' packed, 'X' program or library, 'F' compiled code, 'D' keyed file, 'O' other, ' ' no name.
char File_Type_Of(std::string_view name);
bool Is_Data_File_Of(std::string_view stem, std::string_view listName);

// Negative when `a` is the older.
int Compare_Entry_Dates(const FileListEntry& a, const FileListEntry& b);
bool Entries_Equal(const FileListEntry& a, const FileListEntry& b);
bool Entry_Less(const FileListEntry& a, const FileListEntry& b);
bool Entry_Matches_File_Time(const FileListEntry& entry, std::time_t modified);

// The first of name, name.1, name.2 and so on that does not exist.
std::string First_Free_Name(std::string_view name);

// Local time as YYYYMMDDHHMMSS.
std::string Format_File_Time(std::time_t time);

// Updates travel without permissions, so a file that holds a program is made executable.
void Make_Runnable_If_Program(std::string_view path);

}  // namespace kiv

// Listing, testing and making directories, by program path.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_error.h"

namespace kiv {

struct DirectoryEntry {
  std::string name;
  std::uint32_t size = 0;     // 0xFFFFFFFF from 4 GiB on
  std::int64_t modified = 0;  // seconds since 1970
  bool isArchive = false;     // a regular file
  bool isDirectory = false;
  bool isHidden = false;  // its name begins with a dot
  bool isReadOnly = false;
};

// Any other number lists both.
enum class ListingKind { Both = 0, Files = 1, Directories = 2 };

// Appends the entries of a directory, those that match a pattern, or the one file named, in the
// order of their names. `withPath` puts the directory, as given, before each name.
WinError List_Directory_Files(std::string_view path, ListingKind kind,
                              std::vector<DirectoryEntry>& entries, bool withPath = false);

// Gives `appendRecord` each entry's name, size, date and time and, with a fifth column, its
// attribute letters. Returns the number of entries or minus an error; -29 when appendRecord fails.
int List_Directory_To_Records(
    std::string_view pattern, ListingKind kind, std::size_t columnCount,
    const std::function<bool(std::span<const std::string> columns)>& appendRecord);

// Whether the path, or the first match of a pattern, exists and is of that kind.
bool Test_Path_Kind(std::string_view path, bool directory);

// A root-like name (see Is_Root_Name) counts as an existing directory.
bool Is_Directory(std::string_view path);
bool Path_Exists(std::string_view path);
// A file or an empty directory.
bool Remove_Path(std::string_view path);

// The low 32 bits; -1 when the path cannot be examined.
std::int32_t File_Size(std::string_view path);
std::int32_t File_Time(std::string_view path);

WinError Create_Directory(std::string_view path);
// Makes every missing directory on the way. Without `includingLastPart` the path names a file.
WinError Create_Directory_Path(std::string_view path, bool includingLastPart);

// Empty when the directory is gone.
std::string Get_Current_Dir();
WinError Set_Current_Dir(std::string_view path);
bool Change_Dir(std::string_view path);

// Of a drive ("C", "C:"), a path or, when empty, the current directory. Calls `raiseDiskError` when
// the answer is 0: the disk is full or could not be asked.
std::uint32_t Disk_Free_MiB(std::string_view drive,
                            const std::function<void()>& raiseDiskError = {});

// The whole MiB in that many blocks, or the largest result there is.
std::uint32_t Blocks_To_MiB(std::uint64_t blocks, std::uint64_t blockSize);

}  // namespace kiv

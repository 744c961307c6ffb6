// ZIP archives, asked for as the zip and unzip commands are (docs/archives.md). The arguments are
// an optional group of option letters such as "-rj", the archive, and any number of names; all are
// program paths. Any thread may call.
#pragma once

#include <span>
#include <string>

#include "platform/archives/archive_files.h"

namespace kiv {

// The exit codes of those commands.
enum class ZipResult {
  Done = 0,
  MemberFailed = 2,    // damaged, enciphered or refused; the others were extracted
  DamagedArchive = 3,  // also when members overlap
  ArchiveNotFound = 9,
  UnknownUnzipOption = 10,
  NoMatch = 11,
  NothingToDo = 12,
  CannotWriteArchive = 15,
  UnknownZipOption = 16,
  CannotWriteMember = 50,  // also when the disk would be left with less than a tenth free
};

// Adds the files to the archive, which is made when missing. A failure leaves it as it was.
ZipResult Zip_Main_Entry(std::span<const std::string> arguments, const ArchiveContext& context);

// Extracts the members that match the names, or all of them. A member that would leave less than a
// tenth of the disk free is not written, and no other is tried after it.
ZipResult Unzip_Main_Entry(std::span<const std::string> arguments, const ArchiveContext& context);

}  // namespace kiv

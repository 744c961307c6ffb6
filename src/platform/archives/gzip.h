// Single files packed with gzip. The new file replaces any of its name and takes the old one's
// time; the old one is then removed. A failure leaves both as they were. Any thread may call.
#pragma once

#include "platform/file.h"

namespace kiv {

// Makes "name.gz", which also holds the name and the time.
WinError Gzip_File(const fs::path& path);

// Makes "name" from "name.gz", whatever name is stored in it. InvalidName without that extension;
// InvalidData when it is not a gzip file, or is damaged or cut short; DiskFull, with nothing
// written, when it would leave less than a tenth of the disk free.
WinError Gunzip_File(const fs::path& packed);

}  // namespace kiv

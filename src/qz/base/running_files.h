// The files of the running application. They are locked for reading, so that an updater in another
// process waits for the application to end instead of mixing two versions. Any thread may call.
#pragma once

#include <optional>

#include "platform/paths.h"

namespace kiv {

// Until Release_Running_Files. A file that cannot be locked is just not held.
void Hold_Running_File(const fs::path& path);
void Release_Running_Files();

// Whether somebody else holds a file that this process holds; none when it does not hold it. The
// process itself may replace its files, since it knows how to load them again.
std::optional<bool> Is_Running_File_Shared(const fs::path& path);

}  // namespace kiv

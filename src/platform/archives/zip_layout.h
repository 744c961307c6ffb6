// Where the members of a ZIP file lie in it, read from its central directory.
#pragma once

#include "platform/file.h"

namespace kiv {

// True when two members' bytes overlap, or a member's run into the central directory: the mark of
// an archive built to unpack to far more than it holds. Every end record that the reader might
// take is tried, also one that bytes follow. False for a sound archive, and for one whose
// directory cannot be found, which the reader refuses by itself.
bool Members_Overlap(const fs::path& archive);

}  // namespace kiv

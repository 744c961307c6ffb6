// Cabinet (.cab) files with MSZIP compression. Any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/archive_files.h"

namespace kiv {

inline constexpr uint64_t kMaxCabinetSize = 2'147'483'647;

// Writes a new cabinet; ".cab" is added to a name that lacks it. Files that would take it past
// `maxCabinetSize` go on into further cabinets of a set, "data2.cab", "data3.cab" and so on, each
// holding whole files and naming its neighbours. A file that cannot be read, or that would not fit
// into a cabinet alone, is reported and left out. False, with any former cabinets untouched, when
// they cannot be written.
bool Pack_Cabinet(std::string_view cabinet, std::span<const SourceFile> files,
                  const ArchiveContext& context, uint64_t maxCabinetSize = kMaxCabinetSize);

// A cabinet that names a next one is followed by it; the rest of the set is unpacked too.
// Unless `synchronise` is set, a local file that is at least as new is kept. False when the cabinet
// is damaged, or a member is refused or cannot be written; the files extracted until then stay. A
// member that would leave less than a tenth of the disk free is not written, and ends it.
bool Unpack_Cabinet(std::string_view cabinet, bool synchronise, const ArchiveContext& context);

// The members' names in the whole set, in UTF-8 and with '/'. Nothing when a cabinet of it cannot
// be read.
std::optional<std::vector<std::string>> Scan_Cabinet(std::string_view cabinet,
                                                     const ArchiveContext& context);

}  // namespace kiv

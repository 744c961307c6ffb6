#include "platform/archives/cabinet.h"

#include <fmt/format.h>
#include <libgcab.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <memory>
#include <set>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/disk_space.h"

namespace kiv {
namespace {

// What one folder of a cabinet holds; the library writes one folder for each cabinet.
constexpr uint64_t kMaxContentSize = 0x7FFF'8000;
constexpr size_t kMaxFiles = 0xFFFF;
constexpr int kTmFirstYear = 1900;
constexpr int kFirstStorableYear = 1980;

// A cabinet's fixed header, and what the library adds for the room that it leaves after it.
constexpr size_t kHeaderSize = 36;
constexpr size_t kFlagsAt = 30;
constexpr size_t kReserveFieldsSize = 4;
constexpr uint16_t kHasPrevious = 0x0001;
constexpr uint16_t kHasNext = 0x0002;
constexpr uint16_t kHasReserve = 0x0004;
constexpr uint16_t kSetId = 1;
constexpr std::string_view kDiskName = "CorvaneDisk";

// The most that a cabinet may take beyond its files' bytes: each block of 32 KiB gets its own
// header, mark and stored-block framing at worst, and each file its entry and name.
constexpr uint64_t kBlockSize = 32 * 1024;
constexpr uint64_t kMostBlockOverhead = 8 + 2 + 16;
constexpr uint64_t kFileEntrySize = 16 + 1;
constexpr uint64_t kFolderEntrySize = 8;
constexpr uint64_t kMostSetNamesSize = 4 * 256;
constexpr size_t kMostParts = 0xFFFF;

// The compressor's numbers for the step that failed, which the log lines show.
constexpr int kCannotOpenSource = 1;
constexpr int kCannotCreateCabinet = 6;

struct Unreference {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using Owned = std::unique_ptr<T, Unreference>;

// Not through the desktop's virtual file system, which would load its modules.
Owned<GFile> Local_File(const fs::path& path) {
  return Owned<GFile>(g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str()));
}

// A cabinet holds local times, which the library passes through as if they were UTC.
void Set_Member_Time(GCabFile* member, std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  const Owned<GDateTime> parts(g_date_time_new_utc(
      std::max(local.tm_year + kTmFirstYear, kFirstStorableYear), local.tm_mon + 1, local.tm_mday,
      local.tm_hour, local.tm_min, local.tm_sec));
  if (parts) gcab_file_set_date_time(member, parts.get());
}

std::time_t Member_Time(GCabFile* member) {
  const Owned<GDateTime> parts(gcab_file_get_date_time(member));
  if (!parts) return 0;
  const std::time_t asUtc = g_date_time_to_unix(parts.get());
  std::tm local{};
  gmtime_r(&asUtc, &local);
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// --- Packing

guint32 Attributes_Of(const fs::path& path) {
  guint32 attributes = GCAB_FILE_ATTRIBUTE_ARCH;
  if (path.filename().string().starts_with('.')) attributes |= GCAB_FILE_ATTRIBUTE_HIDDEN;
  std::error_code ignored;
  if ((fs::status(path, ignored).permissions() & fs::perms::owner_write) == fs::perms::none) {
    attributes |= GCAB_FILE_ATTRIBUTE_RDONLY;
  }
  return attributes;
}

struct Member {
  const SourceFile* source;
  uint64_t size;
};

// A cabinet of a set, with the files that it holds whole.
struct Part {
  std::vector<Member> members;
  uint64_t content = 0;
  uint64_t names = 0;

  // At most what the part would take with one more file.
  uint64_t Bound_With(uint64_t size, uint64_t nameSize) const {
    const uint64_t total = content + size;
    const uint64_t blocks = (total + kBlockSize - 1) / kBlockSize;
    return kHeaderSize + kReserveFieldsSize + kMostSetNamesSize + kFolderEntrySize + names +
           nameSize + total + blocks * kMostBlockOverhead;
  }
};

// Files in the order given, each part holding as many as surely stay within the limit. A file that
// cannot fit even alone is left out.
std::vector<Part> Split_Into_Parts(std::span<const Member> members, uint64_t limit,
                                   const std::function<void(const Member&)>& tooLarge) {
  std::vector<Part> parts(1);
  for (const Member& member : members) {
    const uint64_t nameSize = kFileEntrySize + member.source->member.size();
    if (Part{}.Bound_With(member.size, nameSize) > limit || member.size > kMaxContentSize) {
      tooLarge(member);
      continue;
    }
    const Part& last = parts.back();
    if (last.Bound_With(member.size, nameSize) > limit ||
        last.content + member.size > kMaxContentSize || last.members.size() == kMaxFiles) {
      parts.emplace_back();
    }
    parts.back().members.push_back(member);
    parts.back().content += member.size;
    parts.back().names += nameSize;
  }
  return parts;
}

WinError Add_Member(GCabFolder* folder, const SourceFile& source) {
  const Owned<GCabFile> member(
      gcab_file_new_with_file(source.member.c_str(), Local_File(source.path).get()));
  if (!gcab_folder_add_file(folder, member.get(), FALSE, nullptr, nullptr))
    return WinError::FileExists;

  const guint32 nameIsUtf8 =
      g_str_is_ascii(source.member.c_str()) ? 0 : GCAB_FILE_ATTRIBUTE_NAME_IS_UTF;
  gcab_file_set_attributes(member.get(), Attributes_Of(source.path) | nameIsUtf8);
  Set_Member_Time(member.get(), Modification_Time(source.path).value_or(0));
  return WinError::None;
}

// How a cabinet of a set names its neighbours, in the place that the library leaves after the
// header; empty for a cabinet alone.
struct SetLinks {
  uint16_t index = 0;
  std::string previous;
  std::string next;

  std::string Names() const {
    std::string names;
    for (const std::string* name : {&previous, &next}) {
      if (!name->empty()) names.append(*name).append(1, '\0').append(kDiskName).append(1, '\0');
    }
    return names;
  }
  uint16_t Flags() const {
    return (previous.empty() ? 0 : kHasPrevious) | (next.empty() ? 0 : kHasNext);
  }
};

// The library writes a reserved area of the names' size, which then holds them instead.
WinError Link_Into_Set(const fs::path& path, const SetLinks& links) {
  const std::string names = links.Names();
  File file;
  std::string header;
  if (const WinError error = file.Open(path, O_RDWR); Failed(error)) return error;
  if (const WinError error = file.ReadAt(0, kHeaderSize + kReserveFieldsSize, header);
      Failed(error)) {
    return error;
  }
  ByteReader fields(header);
  fields.Seek(kFlagsAt);
  const uint16_t flags = fields.U16();
  fields.Skip(4);
  if (flags != kHasReserve || fields.U16() != names.size() - kReserveFieldsSize) {
    return WinError::InvalidData;
  }
  const std::string linked =
      ByteWriter().U16(links.Flags()).U16(kSetId).U16(links.index).Bytes(names).Take();
  return file.WriteAt(kFlagsAt, linked);
}

WinError Write_Cabinet(const Part& part, const SetLinks& links, FileReplacement& file,
                       const ArchiveContext& context, std::string_view name) {
  const Owned<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  for (const Member& member : part.members) {
    if (const WinError error = Add_Member(folder.get(), *member.source); Failed(error)) {
      return error;
    }
    context.reportProgress(fmt::format("File {} (size {}) placed on cabinet {}.",
                                       Program_Path(member.source->member), member.size, name));
  }
  const Owned<GCabCabinet> cabinet(gcab_cabinet_new());
  gcab_cabinet_add_folder(cabinet.get(), folder.get(), nullptr);
  const std::string names = links.Names();
  if (!names.empty()) {
    // The cabinet takes the array over, and frees it.
    GByteArray* reserved = g_byte_array_sized_new(names.size());
    g_byte_array_set_size(reserved, names.size() - kReserveFieldsSize);
    std::fill_n(reserved->data, reserved->len, 0);
    g_object_set(cabinet.get(), "reserved", reserved, nullptr);
  }
  if (const WinError error = file.Write({}); Failed(error)) return error;
  {
    const Owned<GFileIOStream> stream(
        g_file_open_readwrite(Local_File(file.TemporaryPath()).get(), nullptr, nullptr));
    const bool written =
        stream && gcab_cabinet_write_simple(
                      cabinet.get(), g_io_stream_get_output_stream(G_IO_STREAM(stream.get())),
                      nullptr, nullptr, nullptr, nullptr);
    if (!written) return WinError::WriteFault;
  }
  return names.empty() ? WinError::None : Link_Into_Set(file.TemporaryPath(), links);
}

// "data.cab" stands for the set; its further cabinets are "data2.cab", "data3.cab" and so on.
std::string Part_Name(std::string_view first, std::string_view base, size_t number) {
  if (number == 1) return std::string(first);
  const size_t dot = base.rfind('.');
  return fmt::format("{}{}.cab", dot == std::string_view::npos ? base : base.substr(0, dot),
                     number);
}

// --- Unpacking

Owned<GCabCabinet> Load_Cabinet(const fs::path& path) {
  const Owned<GFileInputStream> stream(g_file_read(Local_File(path).get(), nullptr, nullptr));
  Owned<GCabCabinet> cabinet(gcab_cabinet_new());
  if (stream && gcab_cabinet_load(cabinet.get(), G_INPUT_STREAM(stream.get()), nullptr, nullptr)) {
    return cabinet;
  }
  return nullptr;
}

// The cabinet that follows this one in its set, as its header names it: empty for the last one,
// nothing when the header cannot be read.
std::optional<std::string> Next_Cabinet_Name(const fs::path& path) {
  constexpr size_t kMostHeaderSize = kHeaderSize + kReserveFieldsSize + 0xFFFF + kMostSetNamesSize;
  File file;
  std::string bytes;
  if (Failed(file.Open(path, O_RDONLY)) || Failed(file.Read(kMostHeaderSize, bytes))) {
    return std::nullopt;
  }
  ByteReader header(bytes);
  header.Seek(kFlagsAt);
  const uint16_t flags = header.U16();
  header.Seek(kHeaderSize);
  if ((flags & kHasReserve) != 0) header.Skip(header.U16() + 2);
  if ((flags & kHasPrevious) != 0) {
    header.ZeroTerminated();
    header.ZeroTerminated();
  }
  const std::string_view next = (flags & kHasNext) != 0 ? header.ZeroTerminated() : "";
  if (!header.Ok()) return std::nullopt;
  return std::string(next);
}

// The cabinets of the set that begins with this one, in order, each loaded as it is reached.
// `visit` answers whether to go on.
WinError Walk_Set(const fs::path& first, std::string_view firstName,
                  const std::function<bool(GCabCabinet*, std::string_view)>& visit) {
  fs::path path = first;
  std::string name(firstName);
  std::set<fs::path> seen;
  while (true) {
    if (!Modification_Time(path)) return WinError::FileNotFound;
    const Owned<GCabCabinet> loaded = Load_Cabinet(path);
    if (!loaded) return WinError::InvalidData;
    if (!visit(loaded.get(), name)) return WinError::None;
    const auto next = Next_Cabinet_Name(path);
    if (!next) return WinError::InvalidData;
    if (next->empty()) return WinError::None;
    // A neighbour lies in the same directory.
    const auto nextPath = next->find_first_of("\\/") == std::string::npos
                              ? Path_Inside(path.parent_path(), *next)
                              : std::nullopt;
    seen.insert(path);
    if (!nextPath || seen.contains(*nextPath) || seen.size() == kMostParts) {
      return WinError::InvalidName;
    }
    path = *nextPath;
    name = *next;
  }
}

// The library unpacks each member into memory and never touches the disk. A member is whole, and is
// stored, when the next one is offered or all have passed. One that would leave less than a tenth
// of the disk free is not written, and ends the extraction: it is judged first by the size that it
// declares, before the library unpacks any of it, and then by the bytes that it gave.
class Extraction {
 public:
  Extraction(std::string_view cabinet, bool synchronise, const ArchiveContext& context)
      : cabinet_(cabinet), synchronise_(synchronise), context_(context) {}

  WinError Run(GCabCabinet* cabinet) {
    const auto offer = [](GCabFile* member, gpointer self) -> gboolean {
      return static_cast<Extraction*>(self)->Wants(member);
    };
#if defined(__SANITIZE_ADDRESS__)
    // The library keeps the inflater of some folders after it has read them, which is its own
    // leak and not one that a caller can mend.
    const __lsan::ScopedDisabler libraryKeepsItsInflater;
#endif
    if (!gcab_cabinet_extract_simple(cabinet, nullptr, offer, this, nullptr, nullptr)) {
      return WinError::InvalidData;
    }
    StorePending();
    return error_;
  }

 private:
  bool Wants(GCabFile* member) {
    StorePending();
    if (error_ == WinError::DiskFull) return false;
    const std::string name = From_Utf8(gcab_file_get_name(member));
    const auto target = Path_Inside(context_.directory, name);
    if (!target) {
      context_.reportFailure(
          fmt::format("File {} in cabinet {} is refused. It lies outside the target directory.",
                      name, cabinet_));
      error_ = WinError::InvalidName;
      return false;
    }
    if (!synchronise_ && Is_At_Least_As_New(*target, Member_Time(member))) {
      context_.reportProgress(fmt::format(
          "File {} in cabinet {} is skiped. Local copy is newer than the file in cabinet.", name,
          cabinet_));
      return false;
    }
    if (!Leaves_Disk_Reserve(Nearest_Directory(target->parent_path()),
                             gcab_file_get_size(member))) {
      context_.reportFailure(
          fmt::format("File {} in cabinet {} is not extracted. The disk would be left with less "
                      "than a tenth free.",
                      name, cabinet_));
      error_ = WinError::DiskFull;
      return false;
    }
    pending_ = member;
    pendingTarget_ = *target;
    return true;
  }

  void StorePending() {
    GCabFile* member = std::exchange(pending_, nullptr);
    if (member == nullptr) return;
    if (const WinError error = Store(member, pendingTarget_); Failed(error)) {
      error_ = error;
    } else {
      context_.reportProgress(fmt::format("File {} extracted from cabinet {}.",
                                          From_Utf8(gcab_file_get_name(member)), cabinet_));
    }
    // Gives its memory back.
    gcab_file_set_bytes(member, Owned<GBytes>(g_bytes_new(nullptr, 0)).get());
  }

  // The member's folders may not be there yet; the disk is the one of the nearest that is.
  static fs::path Nearest_Directory(fs::path directory) {
    std::error_code ignored;
    while (directory.has_relative_path() && !fs::is_directory(directory, ignored)) {
      directory = directory.parent_path();
    }
    return directory;
  }

  static WinError Store(GCabFile* member, const fs::path& target) {
    GBytes* bytes = gcab_file_get_bytes(member);
    if (bytes == nullptr) return WinError::InvalidData;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (const WinError error = Create_Parent_Directories(target); Failed(error)) return error;
    if (!Leaves_Disk_Reserve(target.parent_path(), size)) return WinError::DiskFull;
    FileReplacement file(target);
    file.Write({data, size});
    file.SetTimes(Modification_Times(Member_Time(member)));
    return file.Commit();
  }

  std::string_view cabinet_;
  bool synchronise_;
  const ArchiveContext& context_;
  GCabFile* pending_ = nullptr;
  fs::path pendingTarget_;
  WinError error_ = WinError::None;
};

}  // namespace

bool Pack_Cabinet(std::string_view cabinet, std::span<const SourceFile> files,
                  const ArchiveContext& context, uint64_t maxCabinetSize) {
  const size_t folderEnd = cabinet.find_last_of("\\/") + 1;
  const std::string folder(cabinet.substr(0, folderEnd));
  const std::string_view base = cabinet.substr(folderEnd);
  std::string first(base);
  if (!Ansi_Lower(first).ends_with(".cab")) first += ".cab";
  const std::string name = folder + first;

  const auto skip = [&](const SourceFile& file, WinError error) {
    context.reportFailure(
        fmt::format("File {} could not be added to cabinet {} (FCIerr={}, err={}). Skip it.",
                    Program_Path(file.member), name, kCannotOpenSource, Number_Of(error)));
  };
  std::vector<Member> members;
  for (const SourceFile& file : files) {
    File source;
    if (const WinError error = source.Open(file.path, O_RDONLY); Failed(error)) {
      skip(file, error);
    } else {
      members.push_back({&file, source.Size()});
    }
  }
  const std::vector<Part> parts =
      Split_Into_Parts(members, maxCabinetSize,
                       [&](const Member& member) { skip(*member.source, WinError::NotSupported); });
  if (parts.front().members.empty()) return true;

  // The set replaces the former cabinets only when all of it has been written.
  std::vector<std::unique_ptr<FileReplacement>> written;
  const auto nameOf = [&](size_t number) {
    return number == 0 || number > parts.size() ? std::string() : Part_Name(first, base, number);
  };
  WinError error = WinError::None;
  std::string failed;
  for (size_t number = 1; number <= parts.size() && !Failed(error); ++number) {
    const std::string partName = nameOf(number);
    const SetLinks links = parts.size() == 1 ? SetLinks{}
                                             : SetLinks{static_cast<uint16_t>(number - 1),
                                                        nameOf(number - 1), nameOf(number + 1)};
    failed = folder + partName;
    // The library, and the links of the set, open the new part again by its name.
    written.push_back(std::make_unique<FileReplacement>(context.Resolve(failed),
                                                        FileReplacement::Holding::Unlocked,
                                                        FileReplacement::Drafting::InOwnFolder));
    error = Write_Cabinet(parts[number - 1], links, *written.back(), context, failed);
  }
  // A part whose folder alone could not be synced is in place: so must the others be, for the set
  // to stay whole. Its failure is told all the same.
  for (size_t part = 0;
       part < written.size() && (part == 0 ? !Failed(error) : written[part - 1]->InPlace());
       ++part) {
    const WinError committed = written[part]->Commit();
    if (!Failed(error)) error = committed;
  }
  if (Failed(error)) {
    context.reportFailure(fmt::format("Error flushing the cabinet {} (FCIerr={}, err={}).", failed,
                                      kCannotCreateCabinet, Number_Of(error)));
  }
  return !Failed(error);
}

bool Unpack_Cabinet(std::string_view cabinet, bool synchronise, const ArchiveContext& context) {
  WinError extracted = WinError::None;
  const WinError error =
      Walk_Set(context.Resolve(cabinet), cabinet, [&](GCabCabinet* loaded, std::string_view name) {
        extracted = Extraction(name, synchronise, context).Run(loaded);
        return !Failed(extracted);
      });
  const WinError result = Failed(extracted) ? extracted : error;
  if (Failed(result)) {
    context.reportFailure(
        fmt::format("Error {} unpacking the file {}.", Number_Of(result), cabinet));
  }
  return !Failed(result);
}

std::optional<std::vector<std::string>> Scan_Cabinet(std::string_view cabinet,
                                                     const ArchiveContext& context) {
  std::vector<std::string> names;
  const WinError error =
      Walk_Set(context.Resolve(cabinet), cabinet, [&](GCabCabinet* loaded, std::string_view) {
        const GPtrArray* folders = gcab_cabinet_get_folders(loaded);
        for (gpointer folder : std::span(folders->pdata, folders->len)) {
          const std::unique_ptr<GSList, decltype(&g_slist_free)> members(
              gcab_folder_get_files(GCAB_FOLDER(folder)), g_slist_free);
          for (const GSList* member = members.get(); member != nullptr; member = member->next) {
            const char* name = gcab_file_get_name(GCAB_FILE(member->data));
            names.push_back(g_utf8_validate(name, -1, nullptr) ? name : To_Utf8(name));
            std::ranges::replace(names.back(), '\\', '/');
          }
        }
        return true;
      });
  if (Failed(error)) return std::nullopt;
  return names;
}

}  // namespace kiv

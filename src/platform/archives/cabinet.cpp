#include "platform/archives/cabinet.h"

#include <fmt/format.h>
#include <libgcab.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <memory>

#include "platform/code_page.h"
#include "platform/disk_space.h"

namespace kiv {
namespace {

// What one folder of a cabinet holds, which is all that the library writes.
constexpr uint64_t kMaxContentSize = 0x7FFF'8000;
constexpr guint kMaxFiles = 0xFFFF;
constexpr int kTmFirstYear = 1900;
constexpr int kFirstStorableYear = 1980;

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

WinError Add_Member(GCabFolder* folder, const SourceFile& source, uint64_t& size) {
  File file;
  if (const WinError error = file.Open(source.path, O_RDONLY); Failed(error)) return error;
  const Owned<GCabFile> member(
      gcab_file_new_with_file(source.member.c_str(), Local_File(source.path).get()));
  if (!gcab_folder_add_file(folder, member.get(), FALSE, nullptr, nullptr))
    return WinError::FileExists;

  const guint32 nameIsUtf8 =
      g_str_is_ascii(source.member.c_str()) ? 0 : GCAB_FILE_ATTRIBUTE_NAME_IS_UTF;
  gcab_file_set_attributes(member.get(), Attributes_Of(source.path) | nameIsUtf8);
  Set_Member_Time(member.get(), Modification_Time(source.path).value_or(0));
  size = file.Size();
  return WinError::None;
}

WinError Write_Cabinet(GCabFolder* folder, const fs::path& path) {
  const Owned<GCabCabinet> cabinet(gcab_cabinet_new());
  gcab_cabinet_add_folder(cabinet.get(), folder, nullptr);
  FileReplacement file(path);
  if (const WinError error = file.Write({}); Failed(error)) return error;
  const Owned<GFileIOStream> stream(
      g_file_open_readwrite(Local_File(file.TemporaryPath()).get(), nullptr, nullptr));
  const bool written =
      stream && gcab_cabinet_write_simple(cabinet.get(),
                                          g_io_stream_get_output_stream(G_IO_STREAM(stream.get())),
                                          nullptr, nullptr, nullptr, nullptr);
  return written ? file.Commit() : WinError::WriteFault;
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

// The library unpacks each member into memory and never touches the disk. A member is whole, and is
// stored, when the next one is offered or all have passed. One that would leave less than a tenth
// of the disk free is not written, and ends the extraction.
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

  static WinError Store(GCabFile* member, const fs::path& target) {
    GBytes* bytes = gcab_file_get_bytes(member);
    if (bytes == nullptr) return WinError::InvalidData;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (const WinError error = Create_Parent_Directories(target); Failed(error)) return error;
    if (!Leaves_Disk_Reserve(target.parent_path(), size)) return WinError::DiskFull;
    if (const WinError error = Replace_File(target, {data, size}); Failed(error)) return error;
    Set_Modification_Time(target, Member_Time(member));
    return WinError::None;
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
                  const ArchiveContext& context) {
  std::string name(cabinet);
  if (!Ansi_Lower(name).ends_with(".cab")) name += ".cab";

  const Owned<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  uint64_t total = 0;
  for (const SourceFile& file : files) {
    uint64_t size = 0;
    if (const WinError error = Add_Member(folder.get(), file, size); Failed(error)) {
      context.reportFailure(
          fmt::format("File {} could not be added to cabinet {} (FCIerr={}, err={}). Skip it.",
                      Program_Path(file.member), name, kCannotOpenSource, Number_Of(error)));
      continue;
    }
    total += size;
    context.reportProgress(fmt::format("File {} (size {}) placed on cabinet {}.",
                                       Program_Path(file.member), size, name));
  }

  const guint count = gcab_folder_get_nfiles(folder.get());
  if (count == 0) return true;
  const WinError error = total > kMaxContentSize || count > kMaxFiles
                             ? WinError::NotSupported
                             : Write_Cabinet(folder.get(), context.Resolve(name));
  if (Failed(error)) {
    context.reportFailure(fmt::format("Error flushing the cabinet {} (FCIerr={}, err={}).", name,
                                      kCannotCreateCabinet, Number_Of(error)));
  }
  return !Failed(error);
}

bool Unpack_Cabinet(std::string_view cabinet, bool synchronise, const ArchiveContext& context) {
  const fs::path path = context.Resolve(cabinet);
  WinError error = Modification_Time(path) ? WinError::InvalidData : WinError::FileNotFound;
  if (const Owned<GCabCabinet> loaded = Load_Cabinet(path)) {
    error = Extraction(cabinet, synchronise, context).Run(loaded.get());
  }
  if (Failed(error)) {
    context.reportFailure(
        fmt::format("Error {} unpacking the file {}.", Number_Of(error), cabinet));
  }
  return !Failed(error);
}

std::optional<std::vector<std::string>> Scan_Cabinet(std::string_view cabinet,
                                                     const ArchiveContext& context) {
  const Owned<GCabCabinet> loaded = Load_Cabinet(context.Resolve(cabinet));
  if (!loaded) return std::nullopt;
  std::vector<std::string> names;
  const GPtrArray* folders = gcab_cabinet_get_folders(loaded.get());
  for (gpointer folder : std::span(folders->pdata, folders->len)) {
    const std::unique_ptr<GSList, decltype(&g_slist_free)> members(
        gcab_folder_get_files(GCAB_FOLDER(folder)), g_slist_free);
    for (const GSList* member = members.get(); member != nullptr; member = member->next) {
      const char* name = gcab_file_get_name(GCAB_FILE(member->data));
      names.push_back(g_utf8_validate(name, -1, nullptr) ? name : To_Utf8(name));
      std::ranges::replace(names.back(), '\\', '/');
    }
  }
  return names;
}

}  // namespace kiv

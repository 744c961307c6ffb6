#include "db/isam/page_sums.h"

#include <sqlite3.h>
#include <zlib.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kiv::isam {
namespace {

constexpr char kLayerName[] = "kiv-page-sums";
constexpr int kHeaderLength = 100;
constexpr int kPageSizeAt = 16;
constexpr int kReservedAt = 20;
constexpr int kCrcLength = 4;
// A page that cannot be read is damage, told as a "corrupt" of this layer's own. Any input or
// output error, even a read's, makes SQLite roll back the open transaction, and its plain "corrupt"
// refuses every further write in it, the commit's own among them: either would take writes that the
// program has been told are done. This one only fails the statement that met it.
constexpr int kDamagedPage = SQLITE_CORRUPT | 0x4B00;

using Byte = unsigned char;

uint32_t Load_Word(const Byte* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void Store_Word(Byte* bytes, uint32_t value) {
  for (int at = 3; at >= 0; --at, value >>= 8) bytes[at] = static_cast<Byte>(value);
}

// A big-endian word where 1 stands for 65536.
uint32_t Page_Size_In(const Byte* header) {
  const uint32_t word = uint32_t{header[kPageSizeAt]} << 8 | header[kPageSizeAt + 1];
  return word == 1 ? 65536 : word;
}

uint32_t Crc_Of(const Byte* page, uint32_t size) {
  return static_cast<uint32_t>(crc32(0, page, size - kCrcLength));
}

bool Is_Whole(const Byte* page, uint32_t size, uint32_t number) {
  const Byte* sum = page + size - kPageSumLength;
  return Load_Word(sum) == number && Load_Word(sum + kCrcLength) == Crc_Of(page, size);
}

// What the layer knows of one open data file.
struct Pages {
  // What its header says, or said when it was opened: a file that is empty then is new, until the
  // first write of its first page tells.
  enum class Kind { New, Summed, Plain };

  const char* name;  // as SQLite gave it, which its journal's name leads back to
  Kind kind = Kind::New;
  uint32_t size = 0;  // of a page, once known
};

// The open data files, for their journals to find. A pager closes its journal before its file.
class OpenFiles {
 public:
  static OpenFiles& Get() {
    static OpenFiles& files = *new OpenFiles;  // never destroyed, like the connections
    return files;
  }
  void Add(Pages& pages) {
    const std::scoped_lock lock(mutex_);
    byName_[pages.name] = &pages;
  }
  void Remove(const Pages& pages) {
    const std::scoped_lock lock(mutex_);
    byName_.erase(pages.name);
  }
  Pages* Find(const char* name) {
    const std::scoped_lock lock(mutex_);
    const auto found = byName_.find(name);
    return found != byName_.end() ? found->second : nullptr;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const char*, Pages*> byName_;
};

Pages::Kind Kind_In(const Byte* header) {
  return header[kReservedAt] == kPageSumLength ? Pages::Kind::Summed : Pages::Kind::Plain;
}

// What SQLite holds for an open data file or journal. The lower layer's own follows it in the same
// allocation.
struct LayerFile {
  sqlite3_file base;
  Pages* pages;  // a journal's are its data file's
};

sqlite3_vfs* Lower_Layer(sqlite3_vfs* layer) { return static_cast<sqlite3_vfs*>(layer->pAppData); }

sqlite3_file* Lower_File_In(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(LayerFile));
}

Pages& Pages_Of(sqlite3_file* file) { return *reinterpret_cast<LayerFile*>(file)->pages; }

int Close(sqlite3_file* file) {
  Pages* pages = reinterpret_cast<LayerFile*>(file)->pages;
  OpenFiles::Get().Remove(*pages);
  sqlite3_file* lower = Lower_File_In(file);
  const int status = lower->pMethods->xClose(lower);
  delete pages;
  return status;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const Pages& pages = Pages_Of(file);
  sqlite3_file* lower = Lower_File_In(file);
  const int status = lower->pMethods->xRead(lower, buffer, amount, offset);
  // Only whole pages have sums. SQLite reads parts of the header on their own, and the whole first
  // page again once it knows the size of pages.
  const bool isWholePage =
      pages.size != 0 && static_cast<uint32_t>(amount) == pages.size && offset % pages.size == 0;
  if (!isWholePage || status == SQLITE_IOERR_SHORT_READ) return status;
  if (status != SQLITE_OK) return kDamagedPage;
  if (pages.kind != Pages::Kind::Summed) return SQLITE_OK;
  return Is_Whole(static_cast<const Byte*>(buffer), pages.size, offset / pages.size + 1)
             ? SQLITE_OK
             : kDamagedPage;
}

// The sum goes into SQLite's own copy of the page as well, which is what the journal gets of the
// page when the next change begins.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  Pages& pages = Pages_Of(file);
  sqlite3_file* lower = Lower_File_In(file);
  auto* bytes = static_cast<Byte*>(const_cast<void*>(buffer));
  if (offset == 0 && amount >= kHeaderLength) {
    // A page laid out without room for the sum must never lose its last bytes to one, and a file
    // never changes its kind.
    const Pages::Kind kind = Kind_In(bytes);
    if (pages.kind != Pages::Kind::New && pages.kind != kind) return SQLITE_IOERR_WRITE;
    pages.kind = kind;
    pages.size = Page_Size_In(bytes);
  }
  switch (pages.kind) {
    case Pages::Kind::New: return SQLITE_IOERR_WRITE;  // its first page comes first
    case Pages::Kind::Plain: return lower->pMethods->xWrite(lower, buffer, amount, offset);
    case Pages::Kind::Summed: break;
  }
  if (static_cast<uint32_t>(amount) != pages.size || offset % pages.size != 0)
    return SQLITE_IOERR_WRITE;
  Byte* sum = bytes + pages.size - kPageSumLength;
  Store_Word(sum, offset / pages.size + 1);
  Store_Word(sum + kCrcLength, Crc_Of(bytes, pages.size));
  return lower->pMethods->xWrite(lower, bytes, amount, offset);
}

// A journal holds each page that a change is about to write, after the page's number (u32) and
// before a check of its own, which reads only every 200th byte. Pages of a file with sums come
// with their sums, and one that fails its check is never played back into the file.
int Close_Journal(sqlite3_file* file) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xClose(lower);
}

int Read_Journal(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const Pages& pages = Pages_Of(file);
  sqlite3_file* lower = Lower_File_In(file);
  const int status = lower->pMethods->xRead(lower, buffer, amount, offset);
  if (status != SQLITE_OK || pages.kind != Pages::Kind::Summed ||
      static_cast<uint32_t>(amount) != pages.size || offset < kCrcLength)
    return status;
  Byte number[kCrcLength];
  if (const int found = lower->pMethods->xRead(lower, number, kCrcLength, offset - kCrcLength);
      found != SQLITE_OK)
    return found;
  return Is_Whole(static_cast<const Byte*>(buffer), pages.size, Load_Word(number))
             ? SQLITE_OK
             : SQLITE_IOERR_DATA;
}

int Write_Journal(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xWrite(lower, buffer, amount, offset);
}

// The rest is the lower layer's.
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xTruncate(lower, size);
}
int Sync(sqlite3_file* file, int flags) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xSync(lower, flags);
}
int File_Size(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xFileSize(lower, size);
}
int Lock(sqlite3_file* file, int level) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xLock(lower, level);
}
int Unlock(sqlite3_file* file, int level) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xUnlock(lower, level);
}
int Check_Reserved_Lock(sqlite3_file* file, int* reserved) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xCheckReservedLock(lower, reserved);
}
int File_Control(sqlite3_file* file, int operation, void* argument) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xFileControl(lower, operation, argument);
}
int Sector_Size(sqlite3_file* file) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xSectorSize(lower);
}
int Device_Characteristics(sqlite3_file* file) {
  sqlite3_file* lower = Lower_File_In(file);
  return lower->pMethods->xDeviceCharacteristics(lower);
}

// Version 1 on purpose: without shared memory or mapping, no page can reach SQLite from the disk
// but through Read, so there is neither a write-ahead log nor memory-mapped input.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = Read,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = Sync,
    .xFileSize = File_Size,
    .xLock = Lock,
    .xUnlock = Unlock,
    .xCheckReservedLock = Check_Reserved_Lock,
    .xFileControl = File_Control,
    .xSectorSize = Sector_Size,
    .xDeviceCharacteristics = Device_Characteristics,
};

const sqlite3_io_methods kJournalMethods = {
    .iVersion = 1,
    .xClose = Close_Journal,
    .xRead = Read_Journal,
    .xWrite = Write_Journal,
    .xTruncate = Truncate,
    .xSync = Sync,
    .xFileSize = File_Size,
    .xLock = Lock,
    .xUnlock = Unlock,
    .xCheckReservedLock = Check_Reserved_Lock,
    .xFileControl = File_Control,
    .xSectorSize = Sector_Size,
    .xDeviceCharacteristics = Device_Characteristics,
};

// Learns from the header whether the file carries sums, and the size of its pages.
int Read_Header(sqlite3_file* lower, Pages& pages) {
  Byte header[kHeaderLength];
  const int status = lower->pMethods->xRead(lower, header, kHeaderLength, 0);
  if (status == SQLITE_OK) {
    pages.kind = Kind_In(header);
    pages.size = Page_Size_In(header);
    return SQLITE_OK;
  }
  if (status != SQLITE_IOERR_SHORT_READ) return status;
  // Shorter than a header: new when empty, else for SQLite to refuse.
  sqlite3_int64 size = 0;
  if (const int found = lower->pMethods->xFileSize(lower, &size); found != SQLITE_OK) return found;
  pages.kind = size == 0 ? Pages::Kind::New : Pages::Kind::Plain;
  return SQLITE_OK;
}

int Open(sqlite3_vfs* layer, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* lowerLayer = Lower_Layer(layer);
  const bool isData = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  Pages* data = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0
                    ? OpenFiles::Get().Find(sqlite3_filename_database(name))
                    : nullptr;
  // Temporary files are the lower layer's alone, in the same room.
  if (!isData && data == nullptr) return lowerLayer->xOpen(lowerLayer, name, file, flags, outFlags);

  auto& opened = *reinterpret_cast<LayerFile*>(file);
  opened.base.pMethods = nullptr;
  sqlite3_file* lower = Lower_File_In(file);
  int status = lowerLayer->xOpen(lowerLayer, name, lower, flags, outFlags);
  if (status != SQLITE_OK) {
    if (lower->pMethods != nullptr) lower->pMethods->xClose(lower);
    return status;
  }
  if (!isData) {
    opened.pages = data;
    opened.base.pMethods = &kJournalMethods;
    return SQLITE_OK;
  }
  auto* pages = new (std::nothrow) Pages{.name = name};
  status = pages == nullptr ? SQLITE_NOMEM : Read_Header(lower, *pages);
  if (status != SQLITE_OK) {
    delete pages;
    lower->pMethods->xClose(lower);
    return status;
  }
  OpenFiles::Get().Add(*pages);
  opened.pages = pages;
  opened.base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs* layer, const char* name, int syncFolder) {
  return Lower_Layer(layer)->xDelete(Lower_Layer(layer), name, syncFolder);
}
int Access(sqlite3_vfs* layer, const char* name, int flags, int* result) {
  return Lower_Layer(layer)->xAccess(Lower_Layer(layer), name, flags, result);
}
int Full_Pathname(sqlite3_vfs* layer, const char* name, int length, char* result) {
  return Lower_Layer(layer)->xFullPathname(Lower_Layer(layer), name, length, result);
}
void* Dl_Open(sqlite3_vfs* layer, const char* name) {
  return Lower_Layer(layer)->xDlOpen(Lower_Layer(layer), name);
}
void Dl_Error(sqlite3_vfs* layer, int length, char* message) {
  Lower_Layer(layer)->xDlError(Lower_Layer(layer), length, message);
}
void (*Dl_Sym(sqlite3_vfs* layer, void* library, const char* symbol))() {
  return Lower_Layer(layer)->xDlSym(Lower_Layer(layer), library, symbol);
}
void Dl_Close(sqlite3_vfs* layer, void* library) {
  Lower_Layer(layer)->xDlClose(Lower_Layer(layer), library);
}
int Randomness(sqlite3_vfs* layer, int length, char* bytes) {
  return Lower_Layer(layer)->xRandomness(Lower_Layer(layer), length, bytes);
}
int Sleep(sqlite3_vfs* layer, int microseconds) {
  return Lower_Layer(layer)->xSleep(Lower_Layer(layer), microseconds);
}
int Current_Time(sqlite3_vfs* layer, double* now) {
  return Lower_Layer(layer)->xCurrentTime(Lower_Layer(layer), now);
}
int Last_Error(sqlite3_vfs* layer, int length, char* message) {
  return Lower_Layer(layer)->xGetLastError(Lower_Layer(layer), length, message);
}
int Current_Time_Int64(sqlite3_vfs* layer, sqlite3_int64* now) {
  return Lower_Layer(layer)->xCurrentTimeInt64(Lower_Layer(layer), now);
}

sqlite3_vfs* Register_Layer() {
  sqlite3_vfs* lower = sqlite3_vfs_find(nullptr);
  if (lower == nullptr) return nullptr;
  // Never freed: connections may outlive any static object.
  auto* layer = new sqlite3_vfs{
      .iVersion = 2,
      .szOsFile = static_cast<int>(sizeof(LayerFile)) + lower->szOsFile,
      .mxPathname = lower->mxPathname,
      .pNext = nullptr,
      .zName = kLayerName,
      .pAppData = lower,
      .xOpen = Open,
      .xDelete = Delete,
      .xAccess = Access,
      .xFullPathname = Full_Pathname,
      .xDlOpen = Dl_Open,
      .xDlError = Dl_Error,
      .xDlSym = Dl_Sym,
      .xDlClose = Dl_Close,
      .xRandomness = Randomness,
      .xSleep = Sleep,
      .xCurrentTime = Current_Time,
      .xGetLastError = Last_Error,
      .xCurrentTimeInt64 = Current_Time_Int64,
  };
  if (sqlite3_vfs_register(layer, 0) != SQLITE_OK) return nullptr;
  return layer;
}

}  // namespace

// Should it not be there, an open through it fails.
const char* Page_Sums_Layer() {
  [[maybe_unused]] static const sqlite3_vfs* const layer = Register_Layer();
  return kLayerName;
}

}  // namespace kiv::isam

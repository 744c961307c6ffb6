#include "db/isam/page_sums.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/isam/journal_file.h"

namespace kiv::isam {
namespace {

using Byte = unsigned char;

constexpr char kLayerName[] = "kiv-page-sums";
constexpr int kHeaderLength = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero, as in the header
constexpr int kPageSizeAt = 16;
constexpr int kReservedAt = 20;
constexpr int kCrcLength = 4;
// A page that cannot be read is damage, told as a "corrupt" of this layer's own. Any input or
// output error, even a read's, makes SQLite roll back the open transaction, and its plain "corrupt"
// refuses every further write in it, the commit's own among them: either would take writes that the
// program has been told are done. This one only fails the statement that met it.
constexpr int kDamagedPage = SQLITE_CORRUPT | 0x4B00;
// The number of the SQLite library that last wrote the file: its top bit, which no such number
// has, says that it was written through here.
constexpr int kWriterAt = 96;
constexpr Byte kWrittenWithSums = 0x80;

uint32_t Load_Word(const Byte* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void Store_Word(Byte* bytes, uint32_t value) {
  for (int at = 3; at >= 0; --at, value >>= 8) bytes[at] = static_cast<Byte>(value);
}

// A big-endian word where 1 stands for 65536; 0 when it is no size of pages, for SQLite to refuse.
uint32_t Page_Size_In(const Byte* header) {
  const uint32_t word = uint32_t{header[kPageSizeAt]} << 8 | header[kPageSizeAt + 1];
  const uint32_t size = word == 1 ? 65536 : word;
  return size >= 512 && (size & (size - 1)) == 0 ? size : 0;
}

uint32_t Crc_Of(const Byte* page, uint32_t size) {
  return static_cast<uint32_t>(crc32(0, page, size - kCrcLength));
}

bool Is_Whole(const Byte* page, uint32_t size, uint32_t number) {
  const Byte* sum = page + size - kPageSumLength;
  return Load_Word(sum) == number && Load_Word(sum + kCrcLength) == Crc_Of(page, size);
}

void Write_Sum(Byte* page, uint32_t size, uint32_t number) {
  Byte* sum = page + size - kPageSumLength;
  Store_Word(sum, number);
  Store_Word(sum + kCrcLength, Crc_Of(page, size));
}

uint32_t Number_Of_Page_At(sqlite3_int64 offset, uint32_t size) {
  return static_cast<uint32_t>(offset / size) + 1;
}

// What the layer knows of one open data file.
struct Pages {
  // What its header says, or said when it was opened: a file that is empty then is new, until the
  // first write of its first page tells.
  enum class Kind { New, Summed, Plain };

  const char* name;     // as SQLite gave it, which its journal's name leads back to
  int descriptor = -1;  // by which the lower layer opened it, where it told
  Kind kind = Kind::New;
  uint32_t size = 0;             // of a page, once known
  bool headerIsDamaged = false;  // ours, but cut short or without a size of pages
  bool trustsUnsummed = false;   // kTrustUnsummedPages

  bool IsWholePage(int amount, sqlite3_int64 offset) const {
    return size != 0 && static_cast<uint32_t>(amount) == size && offset % size == 0;
  }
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
  // The open data file whose journal `name` is, if any: SQLite asks after a journal by its name
  // alone. Its write-ahead log counts as one: the layer keeps none, but SQLite looks for one at
  // every transaction and, finding it, refuses the file, so that one of another user's would keep
  // the file's own users out of it.
  //
  // A program may hold two files of one name, the second opened after another user put a file of
  // their own there. SQLite asks by the name that it keeps with each open data file, which tells
  // the one asked for; a name that is none of those is matched by its text.
  const Pages* DataOfJournal(const char* journal) {
    std::string_view name = journal;
    constexpr std::string_view kJournalEnd = "-journal";
    constexpr std::string_view kLogEnd = "-wal";
    if (name.ends_with(kJournalEnd)) {
      name.remove_suffix(kJournalEnd.size());
    } else if (name.ends_with(kLogEnd)) {
      name.remove_suffix(kLogEnd.size());
    } else {
      return nullptr;
    }
    const std::scoped_lock lock(mutex_);
    for (const auto& [data, pages] : byName_) {
      if (journal == sqlite3_filename_journal(data) || journal == sqlite3_filename_wal(data))
        return pages;
    }
    for (const auto& [data, pages] : byName_) {
      if (name == data) return pages;
    }
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const char*, Pages*> byName_;
};

// What a page that SQLite is about to write says of its file: sums, none, or a value that the
// system never writes.
std::optional<Pages::Kind> Kind_In(const Byte* header) {
  switch (header[kReservedAt]) {
    case 0: return Pages::Kind::Plain;
    case kPageSumLength: return Pages::Kind::Summed;
    default: return std::nullopt;
  }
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
  // SQLite would take the file for another program's, and spare it as such. Its look at the header
  // alone, as it opens the file, must pass, or the file would seem to be missing.
  if (pages.headerIsDamaged && (offset != 0 || amount > kHeaderLength)) return kDamagedPage;
  sqlite3_file* lower = Lower_File_In(file);
  const int status = lower->pMethods->xRead(lower, buffer, amount, offset);
  // Only whole pages have sums. SQLite reads parts of the header on their own, and the whole first
  // page again once it knows the size of pages.
  if (pages.kind == Pages::Kind::New || !pages.IsWholePage(amount, offset)) return status;
  // A page that cannot be read whole is damage too. SQLite reads no page past the end of the file,
  // and would take what is missing of one, as in a file cut short, for zeros.
  if (status != SQLITE_OK) return kDamagedPage;
  const bool isWhole =
      Is_Whole(static_cast<const Byte*>(buffer), pages.size, Number_Of_Page_At(offset, pages.size));
  if (pages.kind == Pages::Kind::Plain) {
    // A page that carries a sum says that the header which says otherwise is damaged.
    return isWhole ? kDamagedPage : SQLITE_OK;
  }
  return isWhole || pages.trustsUnsummed ? SQLITE_OK : kDamagedPage;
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
    const std::optional<Pages::Kind> kind = Kind_In(bytes);
    if (!kind || (pages.kind != Pages::Kind::New && pages.kind != *kind)) return SQLITE_IOERR_WRITE;
    pages.kind = *kind;
    pages.size = Page_Size_In(bytes);
    if (pages.kind == Pages::Kind::Summed) bytes[kWriterAt] |= kWrittenWithSums;
  }
  switch (pages.kind) {
    case Pages::Kind::New: return SQLITE_IOERR_WRITE;  // its first page comes first
    case Pages::Kind::Plain: return lower->pMethods->xWrite(lower, buffer, amount, offset);
    case Pages::Kind::Summed: break;
  }
  if (!pages.IsWholePage(amount, offset)) return SQLITE_IOERR_WRITE;
  Write_Sum(bytes, pages.size, Number_Of_Page_At(offset, pages.size));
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

// A page of the file, read past SQLite's cache.
int Read_Page(const Pages& pages, sqlite3_file* lower, uint32_t number, std::vector<Byte>& page) {
  page.resize(pages.size);
  const sqlite3_int64 offset = sqlite3_int64{number - 1} * pages.size;
  return lower->pMethods->xRead(lower, page.data(), static_cast<int>(pages.size), offset);
}

bool Has_No_Sum(const std::vector<Byte>& page) {
  return std::all_of(page.end() - kPageSumLength, page.end(), [](Byte byte) { return byte == 0; });
}

// A version without sums keeps their room but not them: a page that it changed keeps its former
// sum, and a page that it added has zeros there. The former sum names the page, or another of the
// file when SQLite moved the bytes of pages among their numbers, as it does to keep siblings in
// order. Every commit changes the first page, which then fails its sum without having been written
// through here, and every commit that keeps a change changes another page too: a first page that
// alone fails is damage, as in a file that a version with sums wrote before it marked its first
// page.
int Survey(const Pages& pages, sqlite3_file* lower, PageSurvey& survey) {
  survey = {};
  sqlite3_int64 size = 0;
  if (const int status = lower->pMethods->xFileSize(lower, &size); status != SQLITE_OK)
    return status;
  if (pages.kind != Pages::Kind::Summed || pages.size == 0 || size % pages.size != 0)
    return SQLITE_OK;
  survey.pages = static_cast<uint32_t>(size / pages.size);
  std::vector<Byte> page;
  if (const int status = Read_Page(pages, lower, 1, page); status != SQLITE_OK) return status;
  if (Is_Whole(page.data(), pages.size, 1) || page[kReservedAt] != kPageSumLength ||
      (page[kWriterAt] & kWrittenWithSums) != 0 ||
      Load_Word(&page[pages.size - kPageSumLength]) != 1)
    return SQLITE_OK;
  survey.unsummed = 1;
  for (uint32_t number = 2; number <= survey.pages; ++number) {
    if (const int status = Read_Page(pages, lower, number, page); status != SQLITE_OK)
      return status;
    if (Is_Whole(page.data(), pages.size, number)) continue;
    ++survey.unsummed;
    const uint32_t named = Load_Word(&page[pages.size - kPageSumLength]);
    if (!Has_No_Sum(page) && (named < 1 || named > survey.pages)) return SQLITE_OK;
  }
  survey.looksWrittenWithoutSums = survey.unsummed > 1;
  return SQLITE_OK;
}

// Puts the sum into every page that fails it, the first page last, after the others are on the
// disk: until then the file shows what it showed before. Only the sums change, so a kill on the
// way leaves a file that the next check finds as this one found it, less the pages done.
int Resum(const Pages& pages, sqlite3_file* lower, uint32_t& resummed) {
  resummed = 0;
  sqlite3_int64 size = 0;
  if (const int status = lower->pMethods->xFileSize(lower, &size); status != SQLITE_OK)
    return status;
  if (pages.kind != Pages::Kind::Summed || pages.size == 0) return SQLITE_MISUSE;
  const auto count = static_cast<uint32_t>(size / pages.size);
  std::vector<Byte> page;
  for (uint32_t step = 2; step <= count + 1; ++step) {
    const uint32_t number = step <= count ? step : 1;
    if (const int status = Read_Page(pages, lower, number, page); status != SQLITE_OK)
      return status;
    if (Is_Whole(page.data(), pages.size, number)) continue;
    if (number == 1) {
      if (const int status = lower->pMethods->xSync(lower, SQLITE_SYNC_FULL); status != SQLITE_OK)
        return status;
      page[kWriterAt] |= kWrittenWithSums;
    }
    Write_Sum(page.data(), pages.size, number);
    const sqlite3_int64 offset = sqlite3_int64{number - 1} * pages.size;
    if (const int status =
            lower->pMethods->xWrite(lower, page.data(), static_cast<int>(pages.size), offset);
        status != SQLITE_OK)
      return status;
    ++resummed;
  }
  return lower->pMethods->xSync(lower, SQLITE_SYNC_FULL);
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
  switch (operation) {
    case kTrustUnsummedPages:
      Pages_Of(file).trustsUnsummed = *static_cast<int*>(argument) != 0;
      return SQLITE_OK;
    case kSurveyPages: return Survey(Pages_Of(file), lower, *static_cast<PageSurvey*>(argument));
    case kResumPages: return Resum(Pages_Of(file), lower, *static_cast<uint32_t*>(argument));
    default: return lower->pMethods->xFileControl(lower, operation, argument);
  }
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

// Whether the first page carries a sum that holds once its header says that it does: the header of
// a file with sums that was damaged to say that it has none.
bool Had_Sums(sqlite3_file* lower, uint32_t size) {
  if (size == 0) return false;
  std::vector<Byte> page(size);
  if (lower->pMethods->xRead(lower, page.data(), static_cast<int>(size), 0) != SQLITE_OK)
    return false;
  page[kReservedAt] = kPageSumLength;
  return Is_Whole(page.data(), size, 1);
}

// Learns from the header whether the file carries sums, and the size of its pages. Only a file
// made before sums says that it has none; a header that says anything else, or that says none
// over a page with a sum, is damaged, and the file is taken for one with sums, whose first page
// then fails its check.
int Read_Header(sqlite3_file* lower, Pages& pages) {
  Byte header[kHeaderLength];
  const int status = lower->pMethods->xRead(lower, header, kHeaderLength, 0);
  if (status == SQLITE_OK) {
    pages.size = Page_Size_In(header);
    pages.kind = Kind_In(header) == Pages::Kind::Plain && !Had_Sums(lower, pages.size)
                     ? Pages::Kind::Plain
                     : Pages::Kind::Summed;
    pages.headerIsDamaged = pages.kind == Pages::Kind::Summed && pages.size == 0 &&
                            std::equal(std::begin(kMagic), std::end(kMagic), header);
    return SQLITE_OK;
  }
  if (status != SQLITE_IOERR_SHORT_READ) return status;
  // Shorter than a header: new when empty, cut short when what there is of it is a header's start,
  // else for SQLite to refuse.
  sqlite3_int64 size = 0;
  if (const int found = lower->pMethods->xFileSize(lower, &size); found != SQLITE_OK) return found;
  pages.headerIsDamaged =
      size != 0 &&
      std::equal(kMagic, kMagic + std::min<sqlite3_int64>(size, sizeof kMagic), header);
  pages.kind = size == 0               ? Pages::Kind::New
               : pages.headerIsDamaged ? Pages::Kind::Summed
                                       : Pages::Kind::Plain;
  return SQLITE_OK;
}

JournalsDataFile Journals_Data_File(const Pages& pages) {
  return {.name = pages.name, .descriptor = pages.descriptor};
}

// SQLite's own layer opens a data file by its name; its journal is judged by the file that it
// opened, which another user of a folder without the sticky bit may since have moved aside for a
// file of that user's own. That layer tells no descriptor, but checks each file that it opens by
// fstat, through its table of system calls, which a layer above it may replace: the replacement
// notes the descriptor that an open of a data file checks, on the thread that opens it.
using Fstat = int (*)(int, struct stat*);
Fstat lowerFstat = nullptr;
thread_local int* checkedDescriptor = nullptr;

int Noting_Fstat(int descriptor, struct stat* status) {
  if (checkedDescriptor != nullptr) *checkedDescriptor = descriptor;
  return lowerFstat(descriptor, status);
}

// Where the lower layer has no such table, or no fstat in it, a journal is judged by the data
// file's name, as it stands then.
void Note_Checked_Descriptors(sqlite3_vfs* lower) {
  if (lower->iVersion < 3 || lower->xGetSystemCall == nullptr || lower->xSetSystemCall == nullptr)
    return;
  lowerFstat = reinterpret_cast<Fstat>(lower->xGetSystemCall(lower, "fstat"));
  if (lowerFstat != nullptr &&
      lower->xSetSystemCall(lower, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(Noting_Fstat)) !=
          SQLITE_OK) {
    lowerFstat = nullptr;
  }
}

// The lower layer's open of a data file, and the descriptor that it opened it by, or -1.
int Open_Data(sqlite3_vfs* lowerLayer, sqlite3_filename name, sqlite3_file* lower, int flags,
              int* outFlags, int& descriptor) {
  descriptor = -1;
  checkedDescriptor = lowerFstat != nullptr ? &descriptor : nullptr;
  const int status = lowerLayer->xOpen(lowerLayer, name, lower, flags, outFlags);
  checkedDescriptor = nullptr;
  return status;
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
  // The journal lies beside the data file, in a folder that other users may write.
  int descriptor = -1;
  int status = isData ? Open_Data(lowerLayer, name, lower, flags, outFlags, descriptor)
                      : Open_Journal(name, Journals_Data_File(*data), lower, flags, outFlags);
  if (status != SQLITE_OK) {
    if (lower->pMethods != nullptr) lower->pMethods->xClose(lower);
    return status;
  }
  if (!isData) {
    opened.pages = data;
    opened.base.pMethods = &kJournalMethods;
    return SQLITE_OK;
  }
  auto* pages = new (std::nothrow) Pages{.name = name, .descriptor = descriptor};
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
  if (const Pages* data = OpenFiles::Get().DataOfJournal(name))
    return Delete_Journal(Lower_Layer(layer), name, Journals_Data_File(*data), syncFolder);
  return Lower_Layer(layer)->xDelete(Lower_Layer(layer), name, syncFolder);
}
int Access(sqlite3_vfs* layer, const char* name, int flags, int* result) {
  if (const Pages* data = OpenFiles::Get().DataOfJournal(name))
    return Journal_Access(Lower_Layer(layer), name, Journals_Data_File(*data), flags, result);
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
  Note_Checked_Descriptors(lower);
  // Never freed: connections may outlive any static object.
  auto* layer = new sqlite3_vfs{
      .iVersion = 2,
      .szOsFile =
          static_cast<int>(sizeof(LayerFile)) + std::max(lower->szOsFile, Journal_File_Size()),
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

#include "db/isam/journal_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/disk.h"
#include "platform/file.h"
#include "qz/base/trace_log.h"

namespace kiv::isam {
namespace {

// What SQLite holds for an open journal, in the room that it gives.
struct JournalFile {
  sqlite3_file base;
  File file;
  const char* name;  // SQLite's, which outlives the open journal
  // Made by this open: its folder must hold its name before the data file is changed, or a power
  // cut could take the journal that undoes the change.
  bool syncsFolder;
};

JournalFile& Journal_Of(sqlite3_file* file) { return *reinterpret_cast<JournalFile*>(file); }

// Once for each thing found: SQLite looks for a journal at every transaction.
void Tell_Once(const DiskRefusal& refusal, std::string_view outcome) {
  static std::mutex& mutex = *new std::mutex;  // never destroyed, like the connections
  static std::set<std::string>& told = *new std::set<std::string>;
  const std::string line = fmt::format("{} (system error {}): {}", refusal.Line(),
                                       Number_Of(WinError::CantAccessFile), outcome);
  {
    const std::scoped_lock lock(mutex);
    if (!told.insert(line).second) return;
  }
  // SQLite takes the reason of a failure from errno.
  const int kept = errno;
  Log_Force_Line(line, "QXC");
  errno = kept;
}

int Close(sqlite3_file* file) {
  Journal_Of(file).~JournalFile();
  return SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  std::string bytes;
  if (Failed(Journal_Of(file).file.ReadAt(offset, amount, bytes))) return SQLITE_IOERR_READ;
  std::memcpy(buffer, bytes.data(), bytes.size());
  if (bytes.size() == static_cast<size_t>(amount)) return SQLITE_OK;
  // SQLite takes what the file lacks for zeros.
  std::memset(static_cast<char*>(buffer) + bytes.size(), 0, amount - bytes.size());
  return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  const WinError error =
      Journal_Of(file).file.WriteAt(offset, {static_cast<const char*>(buffer), size_t(amount)});
  if (!Failed(error)) return SQLITE_OK;
  return error == WinError::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Failed(Journal_Of(file).file.Truncate(size)) ? SQLITE_IOERR_TRUNCATE : SQLITE_OK;
}

int Sync(sqlite3_file* file, int) {
  JournalFile& journal = Journal_Of(file);
  if (Failed(journal.file.Sync())) return SQLITE_IOERR_FSYNC;
  if (std::exchange(journal.syncsFolder, false) && Failed(Sync_Folder_Of(journal.name)))
    return SQLITE_IOERR_DIR_FSYNC;
  return SQLITE_OK;
}

int File_Size(sqlite3_file* file, sqlite3_int64* size) {
  uint64_t bytes = 0;
  if (Failed(Journal_Of(file).file.Size(bytes))) return SQLITE_IOERR_FSTAT;
  *size = static_cast<sqlite3_int64>(bytes);
  return SQLITE_OK;
}

// SQLite locks the data file only, never its journal.
int Lock(sqlite3_file*, int) { return SQLITE_OK; }
int Unlock(sqlite3_file*, int) { return SQLITE_OK; }
int Check_Reserved_Lock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int File_Control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
// As SQLite's own layer answers for a file on a local disk.
int Sector_Size(sqlite3_file*) { return 4096; }
int Device_Characteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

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

// The state of the open data file, by which its journal is judged; by its name only where the
// lower layer did not tell the descriptor.
bool State_Of(const JournalsDataFile& data, struct stat& status) {
  return (data.descriptor >= 0 ? fstat(data.descriptor, &status) : stat(data.name, &status)) == 0;
}

// Whether what stands at the journal's name may be taken for the journal of the data file. Fails
// where that cannot be told.
int Check_Standing(const char* name, const JournalsDataFile& data, bool& trusted,
                   DiskRefusal& refusal) {
  struct stat entry {};
  struct stat status {};
  if (lstat(name, &entry) != 0) {
    trusted = true;  // none, or for the lower layer to tell of
    return errno == ENOENT || errno == ENOTDIR ? SQLITE_OK : SQLITE_IOERR_ACCESS;
  }
  if (!State_Of(data, status)) return SQLITE_IOERR_ACCESS;
  trusted = Is_Trusted_Side_Entry(name, entry, data.name, status, &refusal);
  return SQLITE_OK;
}

// In a folder with the sticky bit, as a shared one has, only its owner may remove a journal that
// a user of the data file's group made, nor may anybody remove one from a folder that only its
// owner may write: emptied, it is no longer played, as a commit leaves it.
// It is synced before SQLite goes on, which would otherwise find it whole again after a power cut.
int Empty_Journal(const char* name, const JournalsDataFile& data) {
  struct stat status {};
  if (!State_Of(data, status)) return SQLITE_IOERR_DELETE;
  File journal;
  if (Failed(Open_Side_File_Of(journal, name, O_RDWR, data.name, status)) ||
      Failed(journal.Truncate(0)) || Failed(journal.Sync()))
    return SQLITE_IOERR_DELETE;
  return SQLITE_OK;
}

}  // namespace

int Journal_File_Size() { return static_cast<int>(sizeof(JournalFile)); }

int Open_Journal(const char* name, const JournalsDataFile& data, sqlite3_file* file, int flags,
                 int* outFlags) {
  file->pMethods = nullptr;
  struct stat status {};
  if (!State_Of(data, status)) return SQLITE_CANTOPEN;
  const int access = (flags & SQLITE_OPEN_READWRITE) != 0 ? O_RDWR : O_RDONLY;
  File opened;
  DiskRefusal refusal;
  WinError error = WinError::AlreadyExists;
  // Made for this user alone, until it has the data file's group: the group that this user's
  // program runs under may be another, whose members must not hold it open for the pages to come.
  if ((flags & SQLITE_OPEN_CREATE) != 0)
    error = Open_Side_File(opened, name, access | O_CREAT | O_EXCL,
                           Side_File_Mode(status) & S_IRWXU, &refusal);
  const bool made = !Failed(error);
  if (error == WinError::AlreadyExists)
    error = Open_Side_File_Of(opened, name, access, data.name, status, &refusal);
  if (error == WinError::CantAccessFile) {
    Tell_Once(refusal,
              "it is not taken for the file's journal, and nothing that needs one is done to the "
              "file");
    errno = EPERM;
    return SQLITE_CANTOPEN;
  }
  if (Failed(error)) return SQLITE_CANTOPEN;  // errno says why
  if (made) {
    // With the data file's group and modes whatever the umask, so that whoever may change the data
    // file may also roll the journal back after a kill; the superuser's with the data file's owner
    // too. A user outside the data file's group keeps its own, as it may give no other.
    fchown(opened.Get(), geteuid() == 0 ? status.st_uid : static_cast<uid_t>(-1), status.st_gid);
    fchmod(opened.Get(), Side_File_Mode(status));
  }
  auto* journal = new (file)
      JournalFile{.base = {}, .file = std::move(opened), .name = name, .syncsFolder = made};
  journal->base.pMethods = &kMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int Journal_Access(sqlite3_vfs* lower, const char* name, const JournalsDataFile& data, int flags,
                   int* result) {
  bool trusted = false;
  DiskRefusal refusal;
  if (const int status = Check_Standing(name, data, trusted, refusal); status != SQLITE_OK)
    return status;
  if (!trusted && refusal.unknowable) {
    // It may hold a change of a user who could write the file, cut short: read as it stands, the
    // file could be half of that change.
    Tell_Once(refusal, "the file is not read, as it may hold a change that was cut short");
    return SQLITE_IOERR_ACCESS;
  }
  if (!trusted) {
    Tell_Once(refusal, "it is not taken for the file's journal, and the file is read as it stands");
    *result = 0;
    return SQLITE_OK;
  }
  return lower->xAccess(lower, name, flags, result);
}

int Delete_Journal(sqlite3_vfs* lower, const char* name, const JournalsDataFile& data,
                   int syncFolder) {
  bool trusted = false;
  DiskRefusal refusal;
  if (const int status = Check_Standing(name, data, trusted, refusal); status != SQLITE_OK)
    return SQLITE_IOERR_DELETE;
  if (!trusted) {
    Tell_Once(refusal, "it is not taken for the file's journal, and stays where it is");
    return SQLITE_IOERR_DELETE;
  }
  const int status = lower->xDelete(lower, name, syncFolder);
  // Whatever kept it, emptied it is no journal either; errno may not outlive SQLite's own log.
  if (status != SQLITE_IOERR_DELETE) return status;
  return Empty_Journal(name, data);
}

}  // namespace kiv::isam

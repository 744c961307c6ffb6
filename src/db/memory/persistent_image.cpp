// FileMem: the image in which a persistent file outlives its program (docs/memory-files.md).
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>

#include "db/memory/file_mem.h"
#include "platform/disk.h"
#include "platform/file.h"
#include "platform/holder_mark.h"
#include "qz/base/crc32.h"
#include "qz/base/damaged_copies.h"
#include "qz/base/directories.h"
#include "qz/base/log_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/program/program.h"

namespace kiv {

// The image as a save holds it, locked, while it takes its turn.
struct HeldImage {
  kiv::File file;  // not open when the image cannot be opened
  WinError error = WinError::None;
  bool busy = false;      // another save held it for longer than we wait
  bool unlocked = false;  // the image cannot be locked: `error` says why
  bool made = false;      // none stood: this save made the empty one that it holds
  std::string link;       // a link stands at the name that leads to no file: what it is
};

namespace {

constexpr uint32_t kVersion = 101;
constexpr uint32_t kEntryMark = 101;
constexpr size_t kHeaderReserve = 8;
constexpr size_t kEntryReserve = 12;

// An id this close to its record's CRC was only moved out of another's way.
constexpr uint32_t kLargestCollisionBump = 8;
// The column operations change records without renewing their ids, so many differences are no
// damage.
constexpr int kMostDroppedRecords = 5;
constexpr size_t kLongestReport = 1021;

uint16_t differencesSeen = 0;

// A server and a terminal may run in the same directory.
std::string_view Select_Persistent_Folder() {
  constexpr uint16_t kServerMode = 0x04 | 0x08;
  const bool isServer = (Program_Header().networkFlags & kServerMode) == kServerMode;
  return isServer ? "persistentes" : "persistentes_s";
}

fs::path Image_Path(const RecordFile& file) {
  return Native_Path(fmt::format("{}\\{}", Select_Persistent_Folder(), file.Name()));
}

// What stands at the image's name where it is a symbolic link that leads to no file, as to an image
// that was moved away or to a share that is not mounted: "NAME is a symbolic link of USER to
// TARGET, where nothing stands". Nothing is made or saved through it, as a data file is never made
// through a dangling link: a save would put its image in place of the link, cutting it off from the
// image it stands for, and two saves through it would hold no image to take turns by.
std::optional<std::string> Link_Leading_Nowhere(const fs::path& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return std::nullopt;
  struct stat behind {};
  if (stat(path.c_str(), &behind) == 0 || (errno != ENOENT && errno != ELOOP && errno != ENOTDIR))
    return std::nullopt;
  std::error_code unreadable;
  const fs::path target = fs::read_symlink(path, unreadable);
  return fmt::format("{} is a symbolic link of {} to {}, where nothing stands", Program_Path(path),
                     User_Named(named.st_uid),
                     unreadable ? "what cannot be read" : target.string());
}

struct ImageEntry {
  uint32_t number;
  RecordId id;
  std::string_view data;
};

// What is wrong with an image: the first fault that loading met.
enum class ImageFault {
  None,
  HeaderCut,
  OtherLayout,
  EntriesCut,
  BadEntryMark,
  RepeatedId,
  Changed,
  BeyondCount
};

std::string_view Fault_Text(ImageFault fault) {
  switch (fault) {
    case ImageFault::HeaderCut: return "its header is cut";
    case ImageFault::OtherLayout: return "it has another record length or version";
    case ImageFault::EntriesCut: return "it ends before its last entry";
    case ImageFault::BadEntryMark: return "an entry has a wrong mark";
    case ImageFault::RepeatedId: return "an id is written twice";
    case ImageFault::Changed: return "a record differs from its id";
    case ImageFault::BeyondCount: return "entries follow the last that its header counts";
    case ImageFault::None: break;
  }
  return {};
}

std::optional<ImageEntry> Read_Entry(ByteReader& reader, size_t recordLength, ImageFault& fault) {
  const uint32_t mark = reader.U32();
  ImageEntry entry{reader.U32(), reader.U64(), {}};
  reader.Skip(kEntryReserve);
  entry.data = reader.Bytes(recordLength);
  if (!reader.Ok()) {
    fault = ImageFault::EntriesCut;
  } else if (mark != kEntryMark) {
    fault = ImageFault::BadEntryMark;
  } else {
    return entry;
  }
  return std::nullopt;
}

// Always written, whatever the trace letters: records that did not load are only in the copy, or,
// when no copy could be made, only in the image, which then stays. The copy's failure in that case.
WinError Report_Damaged_Image(const RecordFile& file, const fs::path& image, std::string_view bytes,
                              ImageFault fault, uint32_t loaded,
                              std::optional<uint32_t> announced) {
  const KeptCopy copy = Keep_Damaged_Copy(image, bytes);
  const std::string kept =
      Failed(copy.error)
          ? fmt::format("it could not be kept aside, error {}, so no close replaces it",
                        static_cast<int>(copy.error))
          : fmt::format("it is kept as {}", Program_Path(copy.path));
  const std::string of =
      announced ? fmt::format("{}", *announced) : std::string("an unknown number");
  Log_Force_Line(fmt::format("Table {}, (load) image {} is damaged ({}): {} of {} records read; {}",
                             file.Name(), Program_Path(image), Fault_Text(fault), loaded, of,
                             kept));
  return copy.error;
}

void Report_Difference(std::string_view table, const ImageEntry& entry, uint32_t crc) {
  const auto shown = [](int byte, char ifZero) {
    return byte != 0 ? static_cast<char>(byte) : ifZero;
  };
  const uint16_t nodeWord = Node_Word_Of(entry.id);
  const std::string text =
      fmt::format("Table {}, (load) difference found, {}{} idx={}xx crc={}xx calc={}xx :{}", table,
                  shown(nodeWord & 0xFF, '['), shown(nodeWord >> 8, ']'), entry.number,
                  Low_Half(entry.id), crc, Copy_Printable(entry.data));
  if (Log_Hooks().addMessageLine)
    Log_Hooks().addMessageLine(text.substr(0, kLongestReport), differencesSeen);
}

bool Drop_As_Damaged(const FileMem& table, const ImageEntry& entry, int& differences) {
  const uint32_t crc = Crc32_Text(entry.data.substr(0, table.CrcLength()));
  const uint32_t stored = Low_Half(entry.id);
  if (crc == stored) return false;
  ++differencesSeen;
  const uint32_t distance = std::min(stored - crc, crc - stored);
  if (++differences > kMostDroppedRecords || distance <= kLargestCollisionBump) return false;
  Report_Difference(table.File().Name(), entry, crc);
  return true;
}

// Of a record's bytes, to tell whether they changed. Kept in memory only.
uint64_t Digest_Of(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

ImageStamp Stamp_Of(const struct stat& status) {
  return {status.st_dev, status.st_ino, static_cast<uint64_t>(status.st_size),
          int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The entries of an image as a save writes them; none for anything else.
std::optional<std::vector<ImageEntry>> Entries_Of(std::string_view image, size_t recordLength) {
  ByteReader reader(image);
  const uint32_t version = reader.U32();
  const uint32_t announced = reader.U32();
  const uint32_t length = reader.U32();
  reader.U32();
  reader.Skip(kHeaderReserve);
  if (!reader.Ok() || version < kVersion || length != recordLength) return std::nullopt;
  std::vector<ImageEntry> entries;
  for (uint32_t read = 0; read < announced; ++read) {
    ImageFault fault = ImageFault::None;
    std::optional<ImageEntry> entry = Read_Entry(reader, recordLength, fault);
    if (!entry) return std::nullopt;
    entries.push_back(*entry);
  }
  if (!reader.AtEnd()) return std::nullopt;
  return entries;
}

constexpr auto kSavePatience = std::chrono::seconds(10);

// For writing where this user may, as a share that makes locks of whole files out of byte-range
// locks, as NFS does, grants an exclusive one only on a file open for writing. Where none stands,
// an empty one is made, which loads as a file without records, so that it can be held too:
// `making` tells so.
WinError Open_To_Hold(kiv::File& file, const fs::path& path, bool& making) {
  const WinError error = file.Open(path, O_RDWR | O_NONBLOCK);
  if (error == WinError::AccessDenied) return file.Open(path, O_RDONLY | O_NONBLOCK);
  if (error != WinError::FileNotFound) return error;
  making = true;
  return Open_Side_File(file, path, O_RDWR | O_CREAT | O_EXCL);
}

// A save's turn is kept by a lock of each kind. The whole-file lock keeps out every other save of
// this machine, whatever the user may write. The byte-range lock is the kind that the holder marks
// try: where they find that another machine's locks reach this one, the turn reaches it too, also
// over a share that keeps whole-file locks to each machine, as NFS mounted with local_lock=flock
// does. It is shared where the image is open only for reading, and keeps out the saves of those who
// may write it. Where the share takes no byte-range locks at all, the marks hold none, and any
// other live holder of the image is taken for one beyond its locks.
WinError Lock_Turn(kiv::File& image) {
  if (const WinError locked = image.LockExclusive(); Failed(locked)) return locked;
  struct flock range {};
  range.l_type = (fcntl(image.Get(), F_GETFL) & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  if (fcntl(image.Get(), F_OFD_SETLK, &range) == 0) return WinError::None;
  return errno == EAGAIN || errno == EACCES ? WinError::SharingViolation : WinError::None;
}

// Saves of one image take turns wherever the folder's locks reach: each holds the image that it
// found in place, or the empty one that it made, until its own has taken that place. A save that
// cannot lock the image does not go on without its turn.
HeldImage Hold_Image(const fs::path& path) {
  constexpr auto kPause = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + kSavePatience;
  for (;;) {
    HeldImage held;
    held.error = Open_To_Hold(held.file, path, held.made);
    if (Failed(held.error)) {
      if (std::optional<std::string> link = Link_Leading_Nowhere(path))
        return {.link = std::move(*link)};
    }
    // No folder to hold it in, or no room to make it: the save fails as it writes, and says why.
    if (held.error == WinError::PathNotFound ||
        (held.made && Failed(held.error) && held.error != WinError::AlreadyExists)) {
      return {};
    }
    if (held.error == WinError::AlreadyExists || held.error == WinError::FileNotFound) {
      // Another save made an empty one meanwhile, or put its image in place of one, or the link
      // at the name has just been given a file to lead to.
      if (std::chrono::steady_clock::now() >= deadline) return {.busy = true};
      continue;
    }
    if (Failed(held.error)) return held;
    const WinError locked = Lock_Turn(held.file);
    if (locked == WinError::SharingViolation) {
      // Going on would race the other save, whose image may then take the place of this one.
      if (std::chrono::steady_clock::now() >= deadline) return {.busy = true};
      std::this_thread::sleep_for(kPause);
      continue;
    }
    if (Failed(locked)) return {.error = locked, .unlocked = true};
    // Another save put its image in place meanwhile: that is the one to hold.
    bool named = false;
    if (const WinError error = Still_Named(held.file.Get(), path, named); Failed(error))
      return {.error = error};
    if (named) return held;
  }
}

}  // namespace

void Sweep_Persistent_Folders() {
  for (const std::string_view folder : {"persistentes", "persistentes_s"})
    Sweep_Abandoned_Replacements(Native_Path(folder));
}

void FileMem::Load() {
  Create_Directory(Select_Persistent_Folder());
  const fs::path path = Image_Path(file_);
  // Where another program holds the image through a share whose locks do not reach this one, the
  // saves of the two could not take turns, and either could put its image in place of the other's.
  holding_ = HolderMark::Take(path);
  if (const std::optional<Holder> other =
          Find_Holder_Beyond_Locks(path, holding_ ? &*holding_ : nullptr)) {
    holding_.reset();
    persistent_ = false;
    refused_ = true;
    Log_Force_Line(fmt::format(
        "Table {}: the image {} is held by {}, whose locks this program cannot see: the share "
        "that holds it does not carry locks between them, so the file is not opened until the "
        "other program has closed it",
        file_.Name(), Program_Path(fs::absolute(path)), other->Describe()));
    return;
  }
  std::string image;
  kiv::File opened;
  // A device at the name, as one that never ends, would be read for ever.
  DiskRefusal refusal;
  WinError error = Open_Data_File(opened, path, O_RDONLY, false, &refusal);
  struct stat status;
  if (!Failed(error) && fstat(opened.Get(), &status) != 0) error = Win_Error(errno);
  if (!Failed(error)) error = opened.Read(SIZE_MAX, image);
  if (Failed(error)) {
    if (error == WinError::FileNotFound || error == WinError::PathNotFound) {
      // No image, unless the name leads nowhere through a link: the image that it stands for may
      // come back, and a close that replaced the link would leave it.
      if (const std::optional<std::string> link = Link_Leading_Nowhere(path)) {
        Log_Force_Line(fmt::format(
            "Table {}, (load) {}: the file starts empty, and no close puts an image in place of "
            "the link",
            file_.Name(), *link));
      }
      return;
    }
    // Starting empty keeps the open working; saving that would lose the image for good.
    imageKept_ = error;
    Log_Force_Line(fmt::format(
        "Table {}, (load) image {} cannot be read (error {}{}): the file starts empty, and no "
        "close replaces the image",
        file_.Name(), Program_Path(path), static_cast<int>(error),
        error == WinError::CantAccessFile ? ": " + refusal.Line() : ""));
    return;
  }
  imageStamp_ = Stamp_Of(status);
  if (image.empty()) return;
  ByteReader reader(image);
  const uint32_t version = reader.U32();
  const uint32_t announced = reader.U32();
  const uint32_t recordLength = reader.U32();
  const uint32_t writer = reader.U32();
  reader.Skip(kHeaderReserve);
  if (!reader.Ok()) {
    imageKept_ = Report_Damaged_Image(file_, path, image, ImageFault::HeaderCut, 0, std::nullopt);
    return;
  }
  if (version < kVersion || recordLength != RecordLength()) {
    Trace(LogDetailFlags::Files,
          "File saved with different len or version {} Previous {} Actual   {} starting as empty.",
          file_.Name(), recordLength, RecordLength());
    imageKept_ = Report_Damaged_Image(file_, path, image, ImageFault::OtherLayout, 0, announced);
    return;
  }

  ImageFault fault = ImageFault::None;
  const auto note = [&fault](ImageFault found) {
    if (fault == ImageFault::None) fault = found;
  };
  int differences = 0;
  for (uint32_t read = 0; read < announced; ++read) {
    ImageFault entryFault = ImageFault::None;
    const std::optional<ImageEntry> entry = Read_Entry(reader, recordLength, entryFault);
    if (!entry) {
      note(entryFault);
      break;
    }
    if (MoveTo(RecordById(entry->id))) {
      note(ImageFault::RepeatedId);
      DeleteCurrent();
      continue;
    }
    const bool ownRecord = writer != 0 && writer == Node_Word_Of(entry->id);
    if (ownRecord && Drop_As_Damaged(*this, *entry, differences)) {
      note(ImageFault::Changed);
      continue;
    }
    std::ranges::copy(entry->data, buffer_.begin());
    SetNextId(entry->id);
    Insert(kWriteAfterCurrent, entry->number);
  }
  // A save writes exactly the entries it counts: more are records that a damaged count hides.
  if (fault == ImageFault::None && !reader.AtEnd()) note(ImageFault::BeyondCount);

  // An image written in the middle of a synchronisation can hold a number twice.
  for (MemRecord& record : slots_) {
    if (record.live && RecordByNumber(record.number) != &record)
      Renumber(record, NextRecordNumber());
  }
  if (fault != ImageFault::None)
    imageKept_ = Report_Damaged_Image(file_, path, image, fault, count_, announced);
  NoteImageRecords();
}

void FileMem::NoteImageRecords() {
  imageRecords_.clear();
  imageRecords_.reserve(count_);
  for (const MemRecord& record : slots_) {
    if (record.live) imageRecords_.push_back({record.id, Digest_Of(record.Bytes()), record.number});
  }
  std::ranges::sort(imageRecords_, {}, &SeenRecord::id);
  removedFromImage_.clear();
}

bool FileMem::ChangedSinceImage() const {
  if (count_ != imageRecords_.size()) return true;
  return std::ranges::any_of(slots_, [&](const MemRecord& record) {
    const SeenRecord* seen = record.live ? SeenInImage(record.id) : nullptr;
    return record.live && (seen == nullptr || seen->digest != Digest_Of(record.Bytes()));
  });
}

// Null when the image held no record of that id.
const SeenRecord* FileMem::SeenInImage(RecordId id) const {
  const auto found = std::ranges::lower_bound(imageRecords_, id, {}, &SeenRecord::id);
  return found != imageRecords_.end() && found->id == id ? &*found : nullptr;
}

bool FileMem::MergeSavedMeanwhile(std::string_view image, std::string& conflict) {
  const std::optional<std::vector<ImageEntry>> entries = Entries_Of(image, RecordLength());
  if (!entries) {
    conflict = "that image is not one of this file";
    return false;
  }
  const auto untouched = [&](const MemRecord* record, RecordId id) {
    const SeenRecord* seen = SeenInImage(id);
    return record != nullptr && seen != nullptr && Digest_Of(record->Bytes()) == seen->digest;
  };

  // What the other program changed and added, and removed of what both loaded. Each record that
  // it removed or changed this open must have left as it was.
  std::unordered_set<RecordId> theirs;
  std::vector<std::pair<MemRecord*, const ImageEntry*>> changed;
  std::vector<const ImageEntry*> added;
  for (const ImageEntry& entry : *entries) {
    theirs.insert(entry.id);
    const SeenRecord* seen = SeenInImage(entry.id);
    if (seen == nullptr) {
      added.push_back(&entry);
    } else if (Digest_Of(entry.data) != seen->digest) {
      MemRecord* ours = RecordById(entry.id);
      if (!untouched(ours, entry.id)) {
        conflict = "both changed one record";
        return false;
      }
      changed.emplace_back(ours, &entry);
    }
  }
  // A record that both removed is no clash, unless the other's went on as a record of its own:
  // a rewrite gives a record another id but keeps its number, and its keys where they are unique.
  const auto rewrittenByThem = [&](const SeenRecord& seen, std::string_view removed) {
    return std::ranges::any_of(added, [&](const ImageEntry* entry) {
      if (entry->number != seen.number) return false;
      bool unique = false;  // without a unique key, nothing tells the two apart
      for (size_t key = 0; key < keyCount_; ++key) {
        const KeyDef& def = *indexes_[key].Key();
        if (def.AllowsDuplicates()) continue;
        unique = true;
        if (Key_Value_Of(def, entry->data) == Key_Value_Of(def, removed)) return true;
      }
      return !unique;
    });
  };
  const auto removedByBoth = [&](const SeenRecord& seen) {
    const auto gone = removedFromImage_.find(seen.id);
    return gone != removedFromImage_.end() && RecordById(seen.id) == nullptr &&
           !rewrittenByThem(seen, gone->second);
  };
  std::unordered_set<const MemRecord*> leaving;  // removed, or taking the other's keys
  std::vector<MemRecord*> removed;
  for (const SeenRecord& seen : imageRecords_) {
    if (theirs.contains(seen.id)) continue;
    if (removedByBoth(seen)) continue;
    MemRecord* ours = RecordById(seen.id);
    if (!untouched(ours, seen.id)) {
      conflict = "both removed or changed one record";
      return false;
    }
    removed.push_back(ours);
    leaving.insert(ours);
  }
  for (const auto& [ours, entry] : changed) leaving.insert(ours);

  // The unique keys that the records added would take. A record that both added is kept once.
  std::vector<const ImageEntry*> inserted;
  std::vector<std::unordered_set<std::string>> taken(keyCount_);
  for (size_t key = 0; key < keyCount_; ++key) {
    const MemIndex& index = indexes_[key];
    if (index.Key()->AllowsDuplicates()) continue;
    for (const auto& [ours, entry] : changed) {
      std::string value = Key_Value_Of(*index.Key(), entry->data);
      const MemRecord* holder = index.Equal(value);
      if ((holder != nullptr && !leaving.contains(holder)) || !taken[key].insert(value).second) {
        conflict = fmt::format("both gave a record one key, number {} here", ours->number);
        return false;
      }
    }
  }
  for (const ImageEntry* entry : added) {
    bool same = false;
    for (size_t key = 0; key < keyCount_ && conflict.empty() && !same; ++key) {
      const MemIndex& index = indexes_[key];
      if (index.Key()->AllowsDuplicates()) continue;
      std::string value = Key_Value_Of(*index.Key(), entry->data);
      const MemRecord* holder = index.Equal(value);
      same = holder != nullptr && !leaving.contains(holder) && holder->Bytes() == entry->data;
      if (same) break;
      if ((holder != nullptr && !leaving.contains(holder)) || !taken[key].insert(value).second)
        conflict = fmt::format("both gave a record one key, number {} here", entry->number);
    }
    if (!conflict.empty()) return false;
    if (!same) inserted.push_back(entry);
  }
  // The other's image is now the one that this open has seen; of what this open removed, only
  // what that image still holds counts.
  imageRecords_.clear();
  for (const ImageEntry& entry : *entries)
    imageRecords_.push_back({entry.id, Digest_Of(entry.data), entry.number});
  std::ranges::sort(imageRecords_, {}, &SeenRecord::id);
  std::erase_if(removedFromImage_, [&](const auto& gone) { return !SeenInImage(gone.first); });

  // A program that changed nothing saves the records as it loaded them.
  if (inserted.empty() && changed.empty() && removed.empty()) return true;

  const std::string buffer(BufferBytes());
  const uint32_t current = current_ != nullptr ? current_->number : 0;
  for (MemRecord* record : removed) Remove(*record);
  for (const auto& [ours, entry] : changed) {
    current_ = ours;
    std::ranges::copy(entry->data, buffer_.begin());
    SetNextId(entry->id);
    RewriteCurrent();
  }
  for (const ImageEntry* entry : inserted) {
    std::ranges::copy(entry->data, buffer_.begin());
    // Where this open added a record under the same id, both are kept, as in one program.
    SetNextId(RecordById(entry->id) == nullptr ? entry->id : 0);
    Insert(kWriteAfterCurrent,
           numbers_.contains(entry->number) ? NextRecordNumber() : entry->number);
  }
  SetNextId(0);
  std::ranges::copy(buffer, buffer_.begin());
  current_ = RecordByNumber(current);

  // The close that saves all of it succeeds: nothing is lost to tell the program of.
  Log_Force_Line(fmt::format(
      "Table {}, (save) another program saved the image after this open loaded it: its {} "
      "records added, {} changed and {} removed are kept with this open's",
      file_.Name(), inserted.size(), changed.size(), removed.size()));
  return true;
}

// Why the image must not be saved although no other save holds it: another program holds the image
// where this one cannot see its locks, or has taken this one for gone and removed its mark.
std::string FileMem::HeldBeyondLocks(const fs::path& path) const {
  if (holding_ && !holding_->Kept()) {
    return "the mark that this program left beside the image has been removed, as a program of "
           "another machine does that takes this one for gone: the share does not carry locks "
           "between them, and the other may be saving the image";
  }
  if (const std::optional<Holder> other =
          Find_Holder_Beyond_Locks(path, holding_ ? &*holding_ : nullptr)) {
    return fmt::format(
        "{} holds the image too, and its locks cannot be seen here: the share does "
        "not carry locks between them",
        other->Describe());
  }
  return {};
}

// Why this save cannot go on with the image as it holds it; nothing when it can, with what another
// program saved since this open saw it merged into the records.
std::string FileMem::MergeWithHeld(const HeldImage& held) {
  if (held.busy) {
    return fmt::format("another program has been saving the image for more than {} s",
                       kSavePatience.count());
  }
  if (held.unlocked) {
    return fmt::format(
        "the image cannot be locked, error {}, so this save cannot wait for "
        "another program's",
        Number_Of(held.error));
  }
  if (!held.link.empty())
    return fmt::format("{}, and no save puts its image in place of the link", held.link);
  if (Failed(held.error))
    return fmt::format("the image cannot be read, error {}", Number_Of(held.error));
  if (!held.file.IsOpen() || held.made) return {};
  struct stat status;
  if (fstat(held.file.Get(), &status) != 0)
    return fmt::format("the image cannot be read, error {}", Number_Of(Win_Error(errno)));
  const ImageStamp stamp = Stamp_Of(status);
  // Empty, it was made by a save that ended before its own image took its place.
  if (stamp == imageStamp_ || status.st_size == 0) return {};
  std::string theirs;
  if (const WinError unread = held.file.ReadAt(0, SIZE_MAX, theirs); Failed(unread))
    return fmt::format("the image cannot be read, error {}", Number_Of(unread));
  if (std::string conflict; !MergeSavedMeanwhile(theirs, conflict))
    return fmt::format("another program saved the image after this open loaded it, and {}",
                       conflict);
  // What this open saw of the image is now the other's: a later save, should this one fail,
  // merges only what was saved after it.
  imageStamp_ = stamp;
  return {};
}

WinError FileMem::Save() {
  if (!persistent_ || std::exchange(saved_, true)) return WinError::None;
  if (Failed(imageKept_)) {
    Log_Force_Line(
        fmt::format("Table {}, (save) the image is left as the open found it; the {} "
                    "records of this open are not saved",
                    file_.Name(), count_));
    // An open that changed nothing loses nothing.
    return ChangedSinceImage() ? imageKept_ : WinError::None;
  }

  const fs::path path = Image_Path(file_);
  std::string why = HeldBeyondLocks(path);
  const HeldImage held = why.empty() ? Hold_Image(path) : HeldImage{};
  // An open that changed nothing has nothing to put behind a link that leads nowhere.
  if (!held.link.empty() && !ChangedSinceImage()) return WinError::None;
  if (why.empty()) why = MergeWithHeld(held);
  if (!why.empty()) {
    // As they are: no merge changes them unless it succeeds.
    const std::string kept = KeepRecordsAside(path);
    Log_Force_Line(
        fmt::format("Table {}, (save) {}: the image stays as it is, and the {} "
                    "records of this open are not in it; {}",
                    file_.Name(), why, count_, kept));
    return held.link.empty() ? WinError::SharingViolation : WinError::CantAccessFile;
  }

  FileReplacement image(path, FileReplacement::Holding::Locked);
  WriteImage([&](std::string bytes) { image.Write(bytes); });
  struct stat written;
  const bool stamped = stat(image.TemporaryPath().c_str(), &written) == 0;
  if (const WinError error = image.Commit(); Failed(error)) {
    // In place, the image holds the records, and a copy's name would wait on the same folder's
    // sync. Otherwise the new image is not the file's, or is gone, as where a program of another
    // machine took it for what a killed program left: only a copy keeps the records.
    Log_Force_Line(
        image.InPlace()
            ? fmt::format("Table {}, (save) failed with error {}: the image is in place, but not "
                          "its folder on the disk, so a power cut may bring back the earlier one",
                          file_.Name(), Number_Of(error))
            : fmt::format("Table {}, (save) failed with error {}, the earlier image stays, and the "
                          "{} records of this open are not in it; {}",
                          file_.Name(), Number_Of(error), count_, KeepRecordsAside(path)));
    return error;
  }
  imageStamp_ = stamped ? std::optional(Stamp_Of(written)) : std::nullopt;
  NoteImageRecords();
  return WinError::None;
}

std::string FileMem::KeepRecordsAside(const fs::path& path) const {
  std::string ours;
  WriteImage([&](std::string bytes) { ours += bytes; });
  // Each holds records of its own open, which no other copy holds: none makes room by another's.
  const KeptCopy copy = Keep_Damaged_Copy(path, ours, Pruning::None);
  return Failed(copy.error) ? fmt::format("they could not be kept aside, error {}, and are lost",
                                          Number_Of(copy.error))
                            : fmt::format("they are kept as {}", Program_Path(copy.path));
}

void FileMem::WriteImage(const std::function<void(std::string)>& put) const {
  constexpr size_t kWriteSize = 1 << 20;
  ByteWriter bytes;
  bytes.U32(kVersion).U32(count_).U32(RecordLength()).U32(Get_Node_Word()).Zeros(kHeaderReserve);
  for (const MemRecord& record : slots_) {
    if (!record.live) continue;
    bytes.U32(kEntryMark)
        .U32(record.number)
        .U64(record.id)
        .Zeros(kEntryReserve)
        .Bytes(record.Bytes());
    if (bytes.Size() >= kWriteSize) put(bytes.Take());
  }
  put(bytes.Take());
}

}  // namespace kiv

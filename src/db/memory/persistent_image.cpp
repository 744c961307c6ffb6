// FileMem: the image in which a persistent file outlives its program (docs/memory-files.md).
#include <algorithm>

#include "db/memory/file_mem.h"
#include "platform/file.h"
#include "qz/base/crc32.h"
#include "qz/base/damaged_copies.h"
#include "qz/base/directories.h"
#include "qz/base/log_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/program/program.h"

namespace kiv {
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
// when no copy could be made, only in the image, which then stays. False in that case.
bool Report_Damaged_Image(const RecordFile& file, const fs::path& image, std::string_view bytes,
                          ImageFault fault, uint32_t loaded, std::optional<uint32_t> announced) {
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
  return !Failed(copy.error);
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

}  // namespace

void Sweep_Persistent_Folders() {
  for (const std::string_view folder : {"persistentes", "persistentes_s"})
    Sweep_Abandoned_Replacements(Native_Path(folder));
}

void FileMem::Load() {
  Create_Directory(Select_Persistent_Folder());
  const fs::path path = Image_Path(file_);
  std::string image;
  if (const WinError error = Read_Whole_File(path, image); Failed(error)) {
    if (error == WinError::FileNotFound || error == WinError::PathNotFound) return;
    // Starting empty keeps the open working; saving that would lose the image for good.
    imageKept_ = true;
    Log_Force_Line(fmt::format(
        "Table {}, (load) image {} cannot be read (error {}): the file starts empty, and no close "
        "replaces the image",
        file_.Name(), Program_Path(path), static_cast<int>(error)));
    return;
  }
  if (image.empty()) return;
  ByteReader reader(image);
  const uint32_t version = reader.U32();
  const uint32_t announced = reader.U32();
  const uint32_t recordLength = reader.U32();
  const uint32_t writer = reader.U32();
  reader.Skip(kHeaderReserve);
  if (!reader.Ok()) {
    imageKept_ = !Report_Damaged_Image(file_, path, image, ImageFault::HeaderCut, 0, std::nullopt);
    return;
  }
  if (version < kVersion || recordLength != RecordLength()) {
    Trace(LogDetailFlags::Files,
          "File saved with different len or version {} Previous {} Actual   {} starting as empty.",
          file_.Name(), recordLength, RecordLength());
    imageKept_ = !Report_Damaged_Image(file_, path, image, ImageFault::OtherLayout, 0, announced);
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
    imageKept_ = !Report_Damaged_Image(file_, path, image, fault, count_, announced);
}

WinError FileMem::Save() {
  constexpr size_t kWriteSize = 1 << 20;
  if (!persistent_ || std::exchange(saved_, true)) return WinError::None;
  if (imageKept_) {
    Log_Force_Line(
        fmt::format("Table {}, (save) the image is left as the open found it; the {} "
                    "records of this open are not saved",
                    file_.Name(), count_));
    return WinError::None;
  }

  FileReplacement image(Image_Path(file_), FileReplacement::Holding::Locked);
  ByteWriter bytes;
  bytes.U32(kVersion).U32(count_).U32(RecordLength()).U32(Get_Node_Word()).Zeros(kHeaderReserve);
  for (const MemRecord& record : slots_) {
    if (!record.live) continue;
    bytes.U32(kEntryMark)
        .U32(record.number)
        .U64(record.id)
        .Zeros(kEntryReserve)
        .Bytes(record.Bytes());
    if (bytes.Size() >= kWriteSize) image.Write(bytes.Take());
  }
  image.Write(bytes.View());
  if (const WinError error = image.Commit(); Failed(error)) {
    Log_Force_Line(
        image.InPlace()
            ? fmt::format("Table {}, (save) failed with error {}: the image is in place, but not "
                          "its folder on the disk, so a power cut may bring back the earlier one",
                          file_.Name(), Number_Of(error))
            : fmt::format("Table {}, (save) failed with error {}, the earlier image stays",
                          file_.Name(), Number_Of(error)));
    return error;
  }
  return WinError::None;
}

}  // namespace kiv

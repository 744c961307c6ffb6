// FileMem: the image in which a persistent file outlives its program (docs/memory-files.md).
#include <algorithm>

#include "db/memory/file_mem.h"
#include "platform/file.h"
#include "qz/base/crc32.h"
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

std::optional<ImageEntry> Read_Entry(ByteReader& reader, size_t recordLength) {
  const uint32_t mark = reader.U32();
  ImageEntry entry{reader.U32(), reader.U64(), {}};
  reader.Skip(kEntryReserve);
  entry.data = reader.Bytes(recordLength);
  return reader.Ok() && mark == kEntryMark ? std::optional(entry) : std::nullopt;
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

void FileMem::Load() {
  Create_Directory(Select_Persistent_Folder());
  const std::string image = Read_Whole_File(Image_Path(file_)).value_or("");
  ByteReader reader(image);
  const uint32_t version = reader.U32();
  const uint32_t announced = reader.U32();
  const uint32_t recordLength = reader.U32();
  const uint32_t writer = reader.U32();
  reader.Skip(kHeaderReserve);
  if (!reader.Ok()) return;
  if (version < kVersion || recordLength != RecordLength()) {
    Trace(LogDetailFlags::Files,
          "File saved with different len or version {} Previous {} Actual   {} starting as empty.",
          file_.Name(), recordLength, RecordLength());
    return;
  }

  int differences = 0;
  for (uint32_t read = 0; read < announced; ++read) {
    const std::optional<ImageEntry> entry = Read_Entry(reader, recordLength);
    if (!entry) break;
    if (MoveTo(RecordById(entry->id))) {
      DeleteCurrent();
      continue;
    }
    const bool ownRecord = writer != 0 && writer == Node_Word_Of(entry->id);
    if (ownRecord && Drop_As_Damaged(*this, *entry, differences)) continue;
    std::ranges::copy(entry->data, buffer_.begin());
    SetNextId(entry->id);
    Insert(kWriteAfterCurrent, entry->number);
  }

  // An image written in the middle of a synchronisation can hold a number twice.
  for (MemRecord& record : slots_) {
    if (record.live && RecordByNumber(record.number) != &record)
      Renumber(record, NextRecordNumber());
  }
}

void FileMem::Save() {
  constexpr size_t kWriteSize = 1 << 20;
  if (!persistent_ || std::exchange(saved_, true)) return;

  FileReplacement image(Image_Path(file_));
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
  if (const WinError error = image.Commit(); error != WinError::None) {
    Log_Force_Line(fmt::format("Table {}, (save) failed with error {}, the earlier image stays",
                               file_.Name(), static_cast<int>(error)));
  }
}

}  // namespace kiv

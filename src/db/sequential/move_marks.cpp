#include "db/sequential/move_marks.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <string>

#include "platform/bytes.h"
#include "platform/disk.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The side file holds two slots, and each move puts its marks in the one that its generation
// chooses and writes the file anew from its start, so a write cut short leaves the other slot
// whole, and the move had not gone past it yet. A slot,
// little-endian: the mark, the inode of the file, the generation, the count of offsets that
// follow and those offsets, zeros, the series, and the CRC-32 of all that. A slot of zeros was
// never written.
constexpr std::string_view kMark = "KIVMOVE1";
constexpr size_t kSlotSize = 128;
constexpr size_t kSlots = 2;
constexpr size_t kCrcAt = kSlotSize - sizeof(uint32_t);
constexpr size_t kSeriesAt = kCrcAt - sizeof(uint64_t);

// The layout that the file's extended attribute held: the generation, the count of offsets that
// follow, and those offsets.
constexpr char kAttribute[] = "user.kiv.moves";
constexpr size_t kLongestAttribute = sizeof(uint64_t) + 1 + MoveMarks::kKept * sizeof(uint64_t);

uint32_t Crc_Of(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

MoveMarks Unknown(WinError why) { return {.known = false, .unknownWhy = why}; }

// A slot that is whole: its sum holds, and so does what it says.
std::optional<MoveMarks> Whole_Slot(std::string_view slot, ino_t& inode) {
  if (slot.size() != kSlotSize ||
      Load<uint32_t>(slot.data() + kCrcAt) != Crc_Of(slot.substr(0, kCrcAt)))
    return {};
  ByteReader reader(slot);
  if (reader.Bytes(kMark.size()) != kMark) return {};
  inode = static_cast<ino_t>(reader.U64());
  MoveMarks marks{.series = Load<uint64_t>(slot.data() + kSeriesAt), .generation = reader.U64()};
  const uint8_t count = reader.U8();
  if (count > MoveMarks::kKept) return {};
  for (uint8_t kept = 0; kept < count; ++kept) marks.from.push_back(reader.U64());
  if (!reader.Ok()) return {};
  return marks;
}

bool Never_Written(std::string_view slot) {
  return std::all_of(slot.begin(), slot.end(), [](char byte) { return byte == '\0'; });
}

// Not zero, so that it differs from the series of marks that were never damaged.
uint64_t New_Series() {
  std::random_device random;
  for (;;) {
    const uint64_t series = (uint64_t{random()} << 32) | random();
    if (series != 0) return series;
  }
}

// `data` is the state of the open file, by which the marks' owner is judged.
WinError Refuse(const fs::path& path, const struct stat& data, std::string_view what,
                WinError why) {
  // Somebody else may have put it there, as a link to a file of this user's that the marks would
  // be written over, a pipe that would stop every program of the file, or marks of a user who
  // could not have changed the file, which would hide a move from the programs that share it.
  std::string line = fmt::format("{} {}", Marks_Of(path).string(), what);
  struct stat entry {};
  if (why == WinError::CantAccessFile && lstat(Marks_Of(path).c_str(), &entry) == 0) {
    DiskRefusal refusal;
    if (!Is_Trusted_Side_Entry(Marks_Of(path), entry, path, data, &refusal)) line = refusal.Line();
  }
  Log_Force_Line(fmt::format("{} (system error {}), so no record of {} is moved: the programs "
                             "that share the file could not tell the move",
                             line, Number_Of(why), path.string()),
                 "SEQ");
  return why;
}

// What the earlier run-time kept in the attribute, where there is one.
MoveMarks Attribute_Marks(const File& file) {
  std::string bytes(kLongestAttribute, '\0');
  const ssize_t length = fgetxattr(file.Get(), kAttribute, bytes.data(), bytes.size());
  if (length < 0) return {};
  bytes.resize(static_cast<size_t>(length));
  ByteReader reader(bytes);
  MoveMarks marks{.generation = reader.U64()};
  const uint8_t count = reader.U8();
  for (uint8_t kept = 0; kept < count && kept < MoveMarks::kKept; ++kept)
    marks.from.push_back(reader.U64());
  // Marks that are not ours say that anything may have moved, since the first of ours.
  if (!reader.Ok() || count > MoveMarks::kKept) return {.generation = marks.generation + 1};
  return marks;
}

std::string Slot_Of(const MoveMarks& marks, ino_t inode) {
  ByteWriter slot;
  slot.Bytes(kMark).U64(inode).U64(marks.generation).U8(static_cast<uint8_t>(marks.from.size()));
  for (const uint64_t offset : marks.from) slot.U64(offset);
  slot.Zeros(kSeriesAt - slot.Size()).U64(marks.series);
  return slot.U32(Crc_Of(slot.View())).Take();
}

// The open file, when the path still leads to it: the marks beside another name, or another
// file's, would not be its own.
std::optional<struct stat> Named_File(const File& file, const fs::path& path) {
  struct stat named {};
  struct stat opened {};
  if (stat(path.c_str(), &named) != 0 || fstat(file.Get(), &opened) != 0 ||
      !Is_Same_File(named, opened)) {
    return {};
  }
  return opened;
}

}  // namespace

bool MoveMarks::MovedBefore(uint64_t end, uint64_t notedSeries, uint64_t noted) const {
  if (!known) return false;
  // A count that went back, or another series, was begun anew since the note.
  if (notedSeries != series || noted > generation) return true;
  if (noted == generation) return false;
  if (generation - noted > from.size()) return true;
  return std::any_of(from.begin(), from.begin() + static_cast<ptrdiff_t>(generation - noted),
                     [end](uint64_t offset) { return offset < end; });
}

fs::path Marks_Of(const fs::path& path) {
  fs::path marks = path;
  marks += "-moves";
  return marks;
}

MoveMarks Read_Move_Marks(const File& file, const fs::path& path) {
  const std::optional<struct stat> named = Named_File(file, path);
  if (!named) return Unknown(WinError::FileNotFound);
  File side;
  // Those of a user who could not have changed the file are not its own: its moves are unknown
  // while they stand there, and no change is made that would need them.
  if (const WinError error = Open_Side_File_Of(side, Marks_Of(path), O_RDONLY, path, *named);
      Failed(error)) {
    if (error == WinError::FileNotFound || error == WinError::PathNotFound)
      return Attribute_Marks(file);
    return Unknown(error);
  }
  std::string bytes;
  if (const WinError error = side.ReadAt(0, kSlots * kSlotSize, bytes); Failed(error))
    return Unknown(error);
  std::optional<MoveMarks> newest;
  for (size_t slot = 0; slot * kSlotSize < bytes.size(); ++slot) {
    const std::string_view held = std::string_view(bytes).substr(slot * kSlotSize, kSlotSize);
    ino_t inode = 0;
    std::optional<MoveMarks> marks = Whole_Slot(held, inode);
    // A slot that the disk damaged may have held the newest count, which the other cannot tell.
    if (!marks && !Never_Written(held)) {
      MoveMarks damaged = Unknown(WinError::InvalidData);
      damaged.damaged = true;
      return damaged;
    }
    if (marks && inode == named->st_ino && (!newest || marks->generation > newest->generation)) {
      newest = std::move(marks);
    }
  }
  // A side file of another file of that name, or none whole: none of this file's moves have been
  // marked since it took the name.
  return newest ? *newest : Attribute_Marks(file);
}

WinError Add_Move_Mark(const File& file, const fs::path& path, MoveMarks& marks, uint64_t from) {
  // A file renamed or removed since it was opened is refused by its caller, which says so.
  const std::optional<struct stat> named = Named_File(file, path);
  if (!named || marks.unknownWhy == WinError::FileNotFound) return WinError::FileNotFound;
  if (!marks.known && !marks.damaged) {
    return Refuse(path, *named, "cannot be read",
                  Failed(marks.unknownWhy) ? marks.unknownWhy : WinError::AccessDenied);
  }
  MoveMarks added = marks.damaged ? MoveMarks{.series = New_Series()} : marks;
  ++added.generation;
  added.from.insert(added.from.begin(), from);
  if (added.from.size() > MoveMarks::kKept) added.from.resize(MoveMarks::kKept);

  File side;
  // Made new, or else taken as it is: one that another program removes in between is made again.
  WinError opened = WinError::AlreadyExists;
  for (int attempt = 0; attempt < 3 && opened == WinError::AlreadyExists; ++attempt) {
    opened = Open_Side_File_Of(side, Marks_Of(path), O_RDWR | O_CREAT | O_EXCL, path, *named);
    if (opened != WinError::AlreadyExists) break;
    opened = Open_Side_File_Of(side, Marks_Of(path), O_RDWR, path, *named);
    if (opened == WinError::FileNotFound) opened = WinError::AlreadyExists;
  }
  if (Failed(opened)) return Refuse(path, *named, "cannot be written", opened);
  // Whoever may read or write the file may read or write its marks: they take its group too, as
  // the user who makes them may be another member of the group that shares the file. So does an
  // empty one, which a program killed as it made it left.
  struct stat status {};
  if (fstat(side.Get(), &status) == 0 && status.st_size == 0) {
    if (status.st_gid != named->st_gid) fchown(side.Get(), static_cast<uid_t>(-1), named->st_gid);
    fchmod(side.Get(),
           named->st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH));
  }
  std::string slots;
  if (const WinError error = side.ReadAt(0, kSlots * kSlotSize, slots); Failed(error))
    return Refuse(path, *named, "cannot be read", error);
  // Marks begun anew leave no damaged slot behind, which would stop the next reader again.
  if (marks.damaged) slots.clear();
  slots.resize(kSlots * kSlotSize, '\0');
  slots.replace((added.generation % kSlots) * kSlotSize, kSlotSize, Slot_Of(added, named->st_ino));
  if (const WinError error = side.Write(slots); Failed(error))
    return Refuse(path, *named, "cannot be written", error);
  marks = std::move(added);
  return WinError::None;
}

void Rename_Move_Marks(const fs::path& from, const fs::path& to) {
  Replace_Name(Marks_Of(from), Marks_Of(to));
}

void Drop_Move_Marks(const fs::path& path) { unlink(Marks_Of(path).c_str()); }

}  // namespace kiv

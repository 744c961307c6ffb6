#include "db/sequential/move_marks.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

#include "platform/bytes.h"

namespace kiv {
namespace {

// Little-endian: the generation, the count of offsets that follow, and those offsets. Small
// enough to stay inside the inode on the common file systems.
constexpr char kAttribute[] = "user.kiv.moves";
constexpr size_t kLongest = sizeof(uint64_t) + 1 + MoveMarks::kKept * sizeof(uint64_t);

bool Keeps_No_Marks(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

bool MoveMarks::MovedBefore(uint64_t end, uint64_t noted) const {
  if (!known || noted >= generation) return false;
  if (generation - noted > from.size()) return true;
  return std::any_of(from.begin(), from.begin() + static_cast<ptrdiff_t>(generation - noted),
                     [end](uint64_t offset) { return offset < end; });
}

MoveMarks Read_Move_Marks(const File& file) {
  std::string bytes(kLongest, '\0');
  const ssize_t length = fgetxattr(file.Get(), kAttribute, bytes.data(), bytes.size());
  if (length < 0) return {.known = errno == ENODATA};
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

WinError Add_Move_Mark(const File& file, MoveMarks& marks, uint64_t from) {
  if (!marks.known) return WinError::None;
  MoveMarks added = marks;
  ++added.generation;
  added.from.insert(added.from.begin(), from);
  if (added.from.size() > MoveMarks::kKept) added.from.resize(MoveMarks::kKept);
  ByteWriter bytes;
  bytes.U64(added.generation).U8(static_cast<uint8_t>(added.from.size()));
  for (const uint64_t offset : added.from) bytes.U64(offset);
  if (fsetxattr(file.Get(), kAttribute, bytes.View().data(), bytes.View().size(), 0) != 0) {
    if (!Keeps_No_Marks(errno)) return Win_Error(errno);
    added = {.known = false};
  }
  marks = std::move(added);
  return WinError::None;
}

}  // namespace kiv

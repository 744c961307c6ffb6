/*
 * Tells from a ZIP file's records alone, with no unpacking, whether the stretches its members
 * occupy collide. The search runs from the file's tail: each end record gives a candidate
 * directory, whose entries lead to the local headers and so to byte ranges. These are sorted and
 * walked once. One colliding candidate settles the answer, while a damaged one only passes the
 * question to the next.
 */
#include "platform/archives/zip_layout.h"

#include <algorithm>
#include <vector>

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kDirectoryEnd = 0x06054b50;
constexpr uint32_t kWideDirectoryEnd = 0x06064b50;
constexpr uint32_t kWideEndLocator = 0x07064b50;
constexpr uint16_t kWideSizes = 0x0001;  // the extra field with 64-bit sizes and offset

constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kLongestComment = 0xFFFF;
constexpr size_t kLocalFixedSize = 30;
constexpr size_t kLocalNameLengthAt = 26;
constexpr uint32_t kWide32 = 0xFFFFFFFF;
constexpr uint16_t kWide16 = 0xFFFF;

struct Directory {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Half open: the next member may begin at `end` itself.
struct Span {
  uint64_t begin;
  uint64_t end;
};

// The locator must stand in the 20 bytes straight before the end record at `endAt`. It leads to
// the wide record, whose 56 bytes are 4 of signature, 36 skipped, then size and offset.
std::optional<Directory> Wide_Directory(const File& file, uint64_t endAt) {
  if (endAt < kLocatorSize) return std::nullopt;
  std::string bytes;
  if (Failed(file.ReadAt(endAt - kLocatorSize, kLocatorSize, bytes))) return std::nullopt;
  ByteReader locator(bytes);
  if (locator.U32() != kWideEndLocator) return std::nullopt;
  locator.Skip(4);
  const uint64_t at = locator.U64();
  if (Failed(file.ReadAt(at, 56, bytes))) return std::nullopt;
  ByteReader end(bytes);
  if (end.U32() != kWideDirectoryEnd) return std::nullopt;
  end.Skip(8 + 2 + 2 + 4 + 4 + 8 + 8);
  Directory directory;
  directory.size = end.U64();
  directory.offset = end.U64();
  if (!end.Ok()) return std::nullopt;
  return directory;
}

// Every end record whose comment fits in the file, the last first. Bytes may follow the comment,
// and the unpacking reads past them, so each of these may be the one that it takes.
std::vector<Directory> Find_Directories(const File& file) {
  const uint64_t size = file.Size();
  std::vector<Directory> found;
  if (size < kEndSize) return found;
  const uint64_t tailAt = size - std::min<uint64_t>(size, kEndSize + kLongestComment);
  std::string tail;
  if (Failed(file.ReadAt(tailAt, size - tailAt, tail))) return found;
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    ByteReader end(std::string_view(tail).substr(at));
    if (end.U32() != kDirectoryEnd) continue;
    end.Skip(2 + 2 + 2);
    const uint16_t entries = end.U16();
    Directory directory{.size = end.U32()};
    directory.offset = end.U32();
    if (end.U16() > end.Remaining()) continue;
    // A full short field sends the reader to the 64-bit record. Without that record the candidate
    // is dropped.
    if (entries == kWide16 || directory.size == kWide32 || directory.offset == kWide32) {
      if (const auto wide = Wide_Directory(file, tailAt + at)) found.push_back(*wide);
      continue;
    }
    found.push_back(directory);
  }
  return found;
}

// The 64-bit values stand in the extra field in this order, each only where its short field is
// full.
void Read_Wide_Values(std::string_view extra, uint64_t& size, uint64_t& packedSize,
                      uint64_t& offset) {
  ByteReader fields(extra);
  while (fields.Remaining() >= 4) {
    const uint16_t id = fields.U16();
    // Takes the whole field, so that an unwanted id is passed by its length. A length past the end
    // fails `fields`, which ends the loop.
    ByteReader field(fields.Bytes(fields.U16()));
    if (id != kWideSizes) continue;
    // With size and offset full and a packedSize of 500, the first 8 bytes go to size, the next 8
    // to offset, and 500 stays.
    for (uint64_t* value : {&size, &packedSize, &offset}) {
      if (*value == kWide32) *value = field.U64();
    }
    return;
  }
}

// Runs from a member's local header to the end of its data. Nothing when the directory is
// damaged.
std::optional<std::vector<Span>> Member_Spans(const File& file, const Directory& directory) {
  std::string bytes;
  // The offset is compared first, so that the subtraction cannot wrap.
  if (directory.offset > file.Size() || directory.size > file.Size() - directory.offset ||
      Failed(file.ReadAt(directory.offset, directory.size, bytes)) ||
      bytes.size() != directory.size) {
    return std::nullopt;
  }
  std::vector<Span> spans;
  for (ByteReader entries(bytes); !entries.AtEnd();) {
    if (entries.U32() != kCentralHeader) return std::nullopt;
    entries.Skip(2 + 2 + 2 + 2 + 2 + 2 + 4);
    uint64_t packedSize = entries.U32();
    uint64_t size = entries.U32();
    const uint16_t nameLength = entries.U16();
    const uint16_t extraLength = entries.U16();
    const uint16_t commentLength = entries.U16();
    entries.Skip(2 + 2 + 4);
    uint64_t offset = entries.U32();
    entries.Skip(nameLength);
    Read_Wide_Values(entries.Bytes(extraLength), size, packedSize, offset);
    entries.Skip(commentLength);
    // Asked in each round, because a failed reader stands at its end and would otherwise pass for
    // a finished directory.
    if (!entries.Ok()) return std::nullopt;

    std::string local;
    if (Failed(file.ReadAt(offset, kLocalFixedSize, local)) || local.size() != kLocalFixedSize ||
        Load<uint32_t>(local.data()) != kLocalHeader) {
      return std::nullopt;
    }
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // and the data follows them.
    ByteReader lengths(std::string_view(local).substr(kLocalNameLengthAt));
    const uint64_t header = kLocalFixedSize + lengths.U16() + lengths.U16();
    spans.push_back({offset, offset + header + packedSize});
  }
  return spans;
}

}  // namespace

bool Members_Overlap(const fs::path& archive) {
  File file;
  if (Failed(file.Open(archive, O_RDONLY))) return false;
  return std::ranges::any_of(Find_Directories(file), [&](const Directory& directory) {
    auto spans = Member_Spans(file, directory);
    if (!spans) return false;
    // Entries may come in any order. Once sorted, each begin needs comparing only with the end
    // before it: 0 to 100 and 80 to 150 collide, as 80 < 100.
    std::ranges::sort(*spans, {}, &Span::begin);
    uint64_t reached = 0;
    for (const Span& span : *spans) {
      if (span.begin < reached) return true;
      reached = span.end;
    }
    // With no collision so far, the last end is the furthest one.
    return reached > directory.offset;
  });
}

}  // namespace kiv

#include "repgen/engine/compound_file.h"

#include <algorithm>
#include <vector>

#include "platform/bytes.h"

namespace kiv::repgen {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kLinksInSector = kSectorSize / sizeof(uint32_t);
constexpr uint32_t kTableSectorsInHeader = 109;
// A shorter stream would have to go into a container of its own.
constexpr uint32_t kShortestStream = 4096;

constexpr uint32_t kIndexSector = 0xFFFFFFFC;
constexpr uint32_t kTableSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNone = 0xFFFFFFFF;

enum class EntryKind : uint8_t { Unused = 0, Stream = 2, Root = 5 };

constexpr uint32_t Divided_Up(size_t count, uint32_t by) {
  return static_cast<uint32_t>((count + by - 1) / by);
}

// The sectors in their order: the stream, the directory, the allocation table, and the index of
// the table's sectors that the header has no room for.
struct Layout {
  explicit Layout(size_t streamSize) : directory(Divided_Up(streamSize, kSectorSize)) {
    while (tableCount * kLinksInSector < FirstIndex() + indexCount) {
      ++tableCount;
      indexCount =
          Divided_Up(tableCount - std::min(tableCount, kTableSectorsInHeader), kLinksInSector - 1);
    }
  }

  uint32_t TableSector(uint32_t n) const { return n < tableCount ? directory + 1 + n : kNone; }
  uint32_t FirstIndex() const { return directory + 1 + tableCount; }
  uint32_t IndexSector(uint32_t n) const { return n < indexCount ? FirstIndex() + n : kEndOfChain; }

  uint32_t directory;
  uint32_t tableCount = 0;
  uint32_t indexCount = 0;
};

void Write_Header(ByteWriter& out, const Layout& layout) {
  out.Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").Zeros(16);
  out.U16(0x3E).U16(3).U16(0xFFFE).U16(9).U16(6).Zeros(10);  // version, byte order, sector sizes
  out.U32(layout.tableCount).U32(layout.directory).U32(0).U32(kShortestStream);
  out.U32(kEndOfChain).U32(0);  // no short streams
  out.U32(layout.IndexSector(0)).U32(layout.indexCount);
  for (uint32_t n = 0; n < kTableSectorsInHeader; ++n) out.U32(layout.TableSector(n));
}

void Write_Entry(ByteWriter& out, std::u16string_view name, EntryKind kind, uint32_t start,
                 size_t size) {
  constexpr size_t kNameRoom = 32;
  for (const char16_t c : name) out.U16(c);
  out.Zeros(2 * (kNameRoom - name.size())).U16(name.empty() ? 0 : 2 * (name.size() + 1));
  out.Write(kind).U8(1).U32(kNone).U32(kNone).U32(kind == EntryKind::Root ? 1 : kNone);  // its tree
  out.Zeros(36).U32(start).U64(size);
}

void Write_Tables(ByteWriter& out, const Layout& layout) {
  std::vector<uint32_t> links;
  for (uint32_t sector = 1; sector < layout.directory; ++sector) links.push_back(sector);
  links.insert(links.end(), 2, kEndOfChain);  // the stream's last sector, and the directory
  links.insert(links.end(), layout.tableCount, kTableSector);
  links.insert(links.end(), layout.indexCount, kIndexSector);
  links.resize(layout.tableCount * kLinksInSector, kNone);
  for (const uint32_t link : links) out.U32(link);

  uint32_t table = kTableSectorsInHeader;
  for (uint32_t index = 0; index < layout.indexCount; ++index) {
    for (uint32_t slot = 1; slot < kLinksInSector; ++slot) out.U32(layout.TableSector(table++));
    out.U32(layout.IndexSector(index + 1));
  }
}

}  // namespace

std::string Compound_File(std::u16string_view streamName, std::string stream) {
  stream.resize(Divided_Up(std::max<size_t>(stream.size(), kShortestStream), kSectorSize) *
                size_t{kSectorSize});
  const Layout layout(stream.size());
  ByteWriter out;
  Write_Header(out, layout);
  out.Bytes(stream);
  Write_Entry(out, u"Root Entry", EntryKind::Root, kEndOfChain, 0);
  Write_Entry(out, streamName, EntryKind::Stream, 0, stream.size());
  for (int spare = 0; spare < 2; ++spare) Write_Entry(out, {}, EntryKind::Unused, 0, 0);
  Write_Tables(out, layout);
  return out.Take();
}

}  // namespace kiv::repgen

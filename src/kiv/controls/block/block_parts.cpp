/*
 * Walks a block's child definitions and sorts them into segments, columns, title and footer. Items
 * become columns of the segment added last, and the title and footer parts of nested blocks join
 * the same two bands. What fits nowhere is traced and left out.
 */
#include "kiv/controls/block/block_parts.h"

#include <algorithm>

#include "kiv/grid/model/cell.h"
#include "qz/base/trace_log.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

constexpr int kMostBandRows = 20;

void Add_Band_Part(BandParts& band, const ObjectPtr& part) {
  band.parts.push_back(part);
  // The tallest part sets the band's rows, with each height held to 1 to 20.
  band.rows = std::max(band.rows, std::clamp<int>(part->attr.height, 1, kMostBandRows));
  std::ranges::copy_if(Child_Defs(*part), std::back_inserter(band.items), &ObjectDef::IsItem);
}

void Add_Children(BlockParts& parts, const ObjectDef& container, bool nested) {
  for (const ObjectPtr& child : Child_Defs(container)) {
    const int segment = static_cast<int>(parts.segments.size()) - 1;
    if (child->IsItem() && parts.columns.size() < kMaxColumns) {
      parts.columns.push_back({child, segment});
    } else if (child->kind == ObjectKind::Block && !nested && segment + 1 < kMaxSegments) {
      // Listed before its children are walked, so that their items get its index. Blocks nested
      // deeper end in the trace.
      parts.segments.push_back(child);
      Add_Children(parts, *child, true);
    } else if (child->kind == ObjectKind::Title) {
      Add_Band_Part(parts.title, child);
    } else if (child->kind == ObjectKind::Footer) {
      Add_Band_Part(parts.footer, child);
    } else {
      Trace("Bloque {}: se omite {}", parts.segments.front()->name, child->name);
    }
  }
}

}  // namespace

BlockParts Parts_Of_Block(const ObjectPtr& block) {
  BlockParts parts{.segments = {block}};
  Add_Children(parts, *block, false);
  return parts;
}

}  // namespace kiv

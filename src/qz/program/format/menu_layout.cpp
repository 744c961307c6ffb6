/*
 * Places a menu and its entries in a record, with the entries' tips in a second array that is
 * matched to them by index.
 */
#include "qz/program/format/object_layout.h"
#include "qz/program/menu_def.h"

namespace kiv {
namespace {

struct Tip {
  CodeRef text;
};

void Describe(Layout& at, Tip& tip) { at.Code(0, tip.text); }

// An entry's 60 bytes have no room for its tip, so the tips are an array of their own.
void Describe_Tips(Layout& at, size_t countOffset, size_t offset, std::vector<MenuEntry>& entries) {
  std::vector<Tip> tips;
  if (!at.Decoding()) {
    // An entry without a tip still takes a place, so that tip i keeps belonging to entry i.
    for (const MenuEntry& entry : entries) tips.push_back({entry.tip});
  }
  at.Array<uint16_t>(countOffset, offset, tips);
  for (size_t i = 0; i < tips.size() && i < entries.size(); ++i) entries[i].tip = tips[i].text;
}

}  // namespace

void Describe(Layout& at, MenuEntry& entry) {
  at.Text(0, entry.caption);
  at.Code(8, entry.enableCondition);
  at.Code(16, entry.checkCondition);
  at.Code(24, entry.hideCondition);
  at.Code(32, entry.dynamicCaption);
  at.Code(40, entry.procedure);
  at.Number(48, entry.flags);
  at.Number(50, entry.level);
  at.Number(52, entry.command);
  at.Flag<uint16_t>(54, entry.pressed);
  at.Number(56, entry.flattenFlags);
  // Pads the entry to its stride of 60; without this the second entry would be sought 57 bytes in.
  at.Unused(57, 3);
}

void Describe(Layout& at, MenuDef& menu) {
  at.Array<uint16_t>(0, 4, menu.entries);
  at.Code(20, menu.procedure);
  at.Number(44, menu.flags);

  at.Number(46, menu.popupFlags);
  at.Number(48, menu.row);
  at.Number(50, menu.column);
  at.Code(52, menu.title);
  at.Array<uint16_t>(60, 64, menu.keys);
  // Has to come after the entries' Array, since decoding can hand tips only to entries that
  // already exist.
  Describe_Tips(at, 62, 72, menu.entries);
}

}  // namespace kiv

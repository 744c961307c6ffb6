/*
 * Holds the effects by serial number and indexes them by window and row, by label and by two
 * agendas of times. The indexes contain only serials, which are looked up with all_.at; that
 * throws for an unknown one, so whatever Add and the setters enter, Remove must take out. Lists
 * are returned by value, so a caller may remove effects while walking one.
 */
#include "kiv/effects/effect_list.h"

#include <limits>

namespace kiv {
namespace {

constexpr uint64_t kLastSerial = std::numeric_limits<uint64_t>::max();

// Answers the agenda's earliest time.
EffectTime Reschedule(std::set<std::pair<EffectTime, uint64_t>>& agenda, uint64_t serial,
                      EffectTime& slot, EffectTime time) {
  // The slot must hold the time the agenda knows, or the old pair is not found. With serial 7
  // moving from 50 to 80, {50, 7} goes and {80, 7} comes. "Never" is not entered at all.
  agenda.erase({std::exchange(slot, time), serial});
  if (time != kEffectNever) agenda.emplace(time, serial);
  return agenda.empty() ? kEffectNever : agenda.begin()->first;
}

}  // namespace

void EffectList::Add(const EfectoEntryPtr& entry) {
  entry->serial = ++lastSerial_;
  all_.emplace(entry->serial, entry);
  // Window, row and labels are parts of the keys and must not change while the entry is listed, or
  // Remove would miss them.
  byRow_.emplace(entry->site.window, entry->site.row, entry->serial);
  for (const EfectoTarget& target : entry->targets) byLabel_.emplace(target.label, entry->serial);
}

void EffectList::Remove(EfectoEntry& entry) {
  // Both setters ignore a removed entry, so they come before the flag is set; otherwise its serial
  // would stay in the agendas and Waiting would throw.
  SetNextDue(entry, kEffectNever);
  SetNextCheck(entry, kEffectNever);
  entry.removed = entry.ended = true;
  byRow_.erase({entry.site.window, entry.site.row, entry.serial});
  for (const EfectoTarget& target : entry.targets) byLabel_.erase({target.label, entry.serial});
  // Last, because this may release the last pointer to the entry.
  all_.erase(entry.serial);
}

void EffectList::SetNextDue(EfectoEntry& entry, EffectTime time) {
  if (!entry.removed) earliestDue_ = Reschedule(due_, entry.serial, entry.nextDue, time);
}

void EffectList::SetNextCheck(EfectoEntry& entry, EffectTime time) {
  if (!entry.removed) earliestCheck_ = Reschedule(checks_, entry.serial, entry.nextCheck, time);
}

EffectList::Entries EffectList::Waiting(EffectTime dueBy, EffectTime checkedBy) const {
  // An effect found in both agendas is answered once, and the order is that of adding, not of
  // time.
  std::set<uint64_t> serials;
  auto collect = [&serials](const Agenda& agenda, EffectTime limit) {
    for (auto [time, serial] : agenda) {
      if (time > limit) break;
      serials.insert(serial);
    }
  };
  collect(due_, dueBy);
  collect(checks_, checkedBy);

  Entries entries;
  for (const uint64_t serial : serials) entries.push_back(all_.at(serial));
  return entries;
}

EffectList::Entries EffectList::All() const {
  Entries entries;
  for (const auto& [serial, entry] : all_) entries.push_back(entry);
  return entries;
}

EffectList::Entries EffectList::OfWindow(WindowHandle window) const {
  return OfRows(window, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

EffectList::Entries EffectList::OfRow(WindowHandle window, int32_t row) const {
  return OfRows(window, row, row);
}

EffectList::Entries EffectList::OfRows(WindowHandle window, int32_t first, int32_t last) const {
  Entries entries;
  // Effects without a window are indexed under None too, but they do not belong together.
  if (window == WindowHandle::None) return entries;
  // Keys sort by window, row and serial, so the range runs from the lowest serial of the first row
  // through the highest of the last, both rows included.
  const auto end = byRow_.upper_bound({window, last, kLastSerial});
  for (auto key = byRow_.lower_bound({window, first, 0}); key != end; ++key) {
    entries.push_back(all_.at(std::get<uint64_t>(*key)));
  }
  return entries;
}

EffectList::Entries EffectList::OfLabel(int32_t label) const {
  Entries entries;
  const auto end = byLabel_.upper_bound({label, kLastSerial});
  for (auto key = byLabel_.lower_bound({label, 0}); key != end; ++key) {
    entries.push_back(all_.at(key->second));
  }
  return entries;
}

}  // namespace kiv

// The running effects, indexed so that neither a pass nor a cell's lookup walks them all.
// What it answers are copies, which stay valid while program code changes the list.
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "kiv/effects/effect_entry.h"

namespace kiv {

class EffectList {
 public:
  using Entries = std::vector<EfectoEntryPtr>;

  void Add(const EfectoEntryPtr& entry);
  void Remove(EfectoEntry& entry);
  size_t Size() const { return all_.size(); }

  // The only ways to change an entry's two times.
  void SetNextDue(EfectoEntry& entry, EffectTime time);
  void SetNextCheck(EfectoEntry& entry, EffectTime time);

  EffectTime EarliestDue() const { return earliestDue_; }
  EffectTime EarliestCheck() const { return earliestCheck_; }
  // Those that are due by the one time or to be checked by the other, oldest first.
  Entries Waiting(EffectTime dueBy, EffectTime checkedBy) const;

  Entries All() const;
  Entries OfWindow(WindowHandle window) const;
  Entries OfRow(WindowHandle window, int32_t row) const;
  Entries OfLabel(int32_t label) const;

 private:
  using Agenda = std::set<std::pair<EffectTime, uint64_t>>;
  using RowKey = std::tuple<WindowHandle, int32_t, uint64_t>;

  Entries OfRows(WindowHandle window, int32_t first, int32_t last) const;

  uint64_t lastSerial_ = 0;
  std::map<uint64_t, EfectoEntryPtr> all_;
  std::set<RowKey> byRow_;
  std::set<std::pair<int32_t, uint64_t>> byLabel_;
  Agenda due_;
  Agenda checks_;
  EffectTime earliestDue_ = kEffectNever;
  EffectTime earliestCheck_ = kEffectNever;
};

}  // namespace kiv

// The group levels of a record block: their break tests, heads and feet, in the right order.
#pragma once

#include <functional>
#include <vector>

#include "rz/common/report_engine.h"

namespace kiv::rz {

class GroupLevels {
 public:
  // Told after each head and each foot that ran. Levels count from 0, the outermost.
  struct Listener {
    std::function<void(size_t level)> afterHead;
    std::function<void()> afterFoot;
  };

  GroupLevels(ReportEngine& engine, const ObjectDef& block, Listener listener = {});

  size_t Count() const { return levels_.size(); }

  // Before each record: ends the groups that it does not belong to, and begins its own.
  void Step();
  // After the last record.
  void Finish();

 private:
  bool RunProcedure(size_t level, Phase phase) const;
  size_t FindChangedLevel();
  void RunFeet(size_t outermost);
  void RunFeetOnPreviousRecord(size_t outermost);

  ReportEngine& engine_;
  FileNumber file_;
  ViewNumber view_;
  Listener listener_;
  std::vector<ObjectPtr> levels_;
  bool groupIsOpen_ = false;
};

}  // namespace kiv::rz

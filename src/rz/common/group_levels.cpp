#include "rz/common/group_levels.h"

#include "qz/interpreter/hooks.h"
#include "qz/interpreter/phases.h"
#include "qz/interpreter/walks.h"
#include "qz/program/object_registry.h"
#include "rz/common/kept_place.h"
#include "rz/common/report_object.h"

namespace kiv::rz {

GroupLevels::GroupLevels(ReportEngine& engine, const ObjectDef& block, Listener listener)
    : engine_(engine),
      file_(block.container.boundFile),
      view_(block.container.boundView),
      listener_(std::move(listener)) {
  for (const ObjectId id : block.container.levels) {
    if (ObjectPtr level = Get_Object_Def(id)) levels_.push_back(std::move(level));
  }
}

void GroupLevels::Step() {
  if (levels_.empty()) return;
  const size_t changed = FindChangedLevel();
  if (changed == Count()) return;
  if (std::exchange(groupIsOpen_, true)) RunFeetOnPreviousRecord(changed);
  for (size_t level = changed; level < Count(); ++level) {
    if (RunProcedure(level, kGroupHeadPhase)) Call_If_Set(listener_.afterHead, level);
  }
  engine_.SetBreaking(false);
}

void GroupLevels::Finish() {
  const bool wasBreaking = engine_.IsBreaking();
  engine_.SetBreaking(true);
  RunFeet(0);
  engine_.SetBreaking(wasBreaking);
}

bool GroupLevels::RunProcedure(size_t level, Phase phase) const {
  const MemberRef* procedure = levels_[level]->FindMember(phase, MemberKind::Procedure);
  if (procedure != nullptr) Run_Member(*procedure, EndTrace::Off);
  return procedure != nullptr;
}

size_t GroupLevels::FindChangedLevel() {
  engine_.SetBreaking(false);
  size_t level = 0;
  for (; level < Count(); ++level) {
    RunProcedure(level, kBreakTestPhase);
    if (engine_.IsBreaking()) break;
  }
  return level;
}

void GroupLevels::RunFeet(size_t outermost) {
  for (size_t level = Count(); level > outermost; --level) {
    if (RunProcedure(level - 1, kGroupFootPhase)) Call_If_Set(listener_.afterFoot);
  }
}

void GroupLevels::RunFeetOnPreviousRecord(size_t outermost) {
  KeptPlace place(file_, view_);
  if (Walk_Goes_On(Read_Previous(file_, view_))) RunFeet(outermost);
  place.Restore();
}

}  // namespace kiv::rz

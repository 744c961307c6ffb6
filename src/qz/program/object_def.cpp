#include "qz/program/object_def.h"

#include <algorithm>

namespace kiv {

const PhaseEntry* ObjectDef::FindPhase(Phase phase) const {
  const auto entry = std::ranges::find(phases, phase, &PhaseEntry::phase);
  return entry != phases.end() ? &*entry : nullptr;
}

const MemberRef* ObjectDef::FindMember(Phase phase, MemberKind memberKind) const {
  const PhaseEntry* entry = FindPhase(phase);
  if (entry == nullptr) return nullptr;
  const auto member = std::ranges::find(entry->members, memberKind, &MemberRef::kind);
  return member != entry->members.end() ? &*member : nullptr;
}

}  // namespace kiv

#include "rz/band_walk.h"

#include "qz/base/trace_log.h"
#include "qz/interpreter/phases.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/object_registry.h"

namespace kiv::rz {
namespace {

// Bounds a damaged program's cycles, and procedures that display their own band.
constexpr int kDeepestFrame = 4 * kMaxObjectDepth;

// A marked frame starts a band; any other holds the parent of the object being run.
struct BandFrame : ReportFrame {
  const ObjectDef* object = nullptr;
  int depth = 0;
};

const BandFrame* Top_Frame() { return static_cast<BandFrame*>(Run_Context().reportFrame.get()); }

class FrameScope {
 public:
  explicit FrameScope(const ObjectDef& object) : frame_(std::make_shared<BandFrame>()) {
    frame_->object = &object;
    frame_->depth = Top_Frame() != nullptr ? Top_Frame()->depth + 1 : 0;
    below_ = std::exchange(Run_Context().reportFrame, frame_);
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

  ~FrameScope() {
    if (frame_->marked) --Run_Context().markedReportFrames;
    Run_Context().reportFrame = below_;
  }

 private:
  std::shared_ptr<BandFrame> frame_;
  std::shared_ptr<ReportFrame> below_;
};

bool Ends_Object(ControlCode result) {
  const bool inRange = result >= ControlCode::NextRecord && result <= ControlCode::RetryWithValue;
  return (inRange && result != ControlCode::NextObject) ||
         result == ControlCode::RetryWithInitialValue;
}

ControlCode Run_Object(const ObjectDef& object);

ControlCode Run_Child(const ObjectDef& parent, const MemberRef& member) {
  const FrameScope frame(parent);
  const ObjectPtr child = Member_Def(member);
  return child != nullptr ? Run_Object(*child) : ControlCode::GoOn;
}

ControlCode Run_Procedure(const ObjectDef& object, const MemberRef& member) {
  Trace(LogDetailFlags::Procedures, "INICIO-PROCEDIMIENTO VISUALIZAR {}",
        object.name.empty() ? "INDEFINIDO" : object.name.c_str());
  return Run_Member(member, EndTrace::Off);
}

ControlCode Run_Object(const ObjectDef& object) {
  if (Top_Frame()->depth > kDeepestFrame) return ControlCode::Unable;
  const PhaseEntry* entry = object.FindPhase(Phase::Display);
  if (entry == nullptr || entry->members.empty()) return Call_Phase_Action(Phase::Display, object);
  ControlCode result = ControlCode::GoOn;
  if (entry->members.front().kind == MemberKind::Child) {
    result = Call_Phase_Action(Phase::Display, object);
    if (result != ControlCode::GoOn) return result;
  }
  for (const MemberRef& member : entry->members) {
    switch (member.kind) {
      case MemberKind::Child: result = Run_Child(object, member); break;
      case MemberKind::Procedure: result = Run_Procedure(object, member); break;
      case MemberKind::PhaseFunction:
        result = Call_Phase_Action(static_cast<Phase>(member.id), object);
        break;
      default: break;
    }
    if (Ends_Object(result)) break;
  }
  return result;
}

}  // namespace

ControlCode Run_Band_Phase(const ObjectDef& band) {
  const FrameScope frame(band);
  Flag_Report_Frame();
  return Run_Object(band);
}

const ObjectDef* Current_Report_Object() {
  const BandFrame* top = Top_Frame();
  return top != nullptr && !top->marked ? top->object : nullptr;
}

}  // namespace kiv::rz

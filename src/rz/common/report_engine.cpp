#include "rz/common/report_engine.h"

#include <utility>

#include "qz/interpreter/run_context.h"

namespace kiv::rz {

ReportMode Report_Mode() { return ReportMode{Run_Context().reportDepth}; }

void Set_Report_Mode(ReportMode mode) { Run_Context().reportDepth = static_cast<uint16_t>(mode); }

ReportEngine::ReportEngine()
    : outerEngine_(std::exchange(Run_Context().reportState, this)), outerMode_(Report_Mode()) {}

ReportEngine::~ReportEngine() {
  Run_Context().reportState = outerEngine_;
  Set_Report_Mode(outerMode_);
}

ReportEngine* ReportEngine::Current() {
  ReportEngine* const* engine = std::any_cast<ReportEngine*>(&Run_Context().reportState);
  return engine != nullptr ? *engine : nullptr;
}

}  // namespace kiv::rz

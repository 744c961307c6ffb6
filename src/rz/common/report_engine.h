// The running report, as the statements of its procedures reach it. Interpreter thread only.
#pragma once

#include <any>

#include "qz/interpreter/control_code.h"
#include "qz/program/object_def.h"

namespace kiv::rz {

// The values of RunContext::reportDepth.
enum class ReportMode : uint16_t { None = 0, Running = 1, Html = 2 };

ReportMode Report_Mode();
void Set_Report_Mode(ReportMode mode);
inline bool Report_Is_Html() { return Report_Mode() == ReportMode::Html; }

// One run of a report. It is the run context's current engine for as long as it lives, and then
// gives way to the one it interrupted, whose mode it also puts back.
class ReportEngine {
 public:
  ReportEngine();
  ReportEngine(const ReportEngine&) = delete;
  ReportEngine& operator=(const ReportEngine&) = delete;
  virtual ~ReportEngine();

  // Null outside a report.
  static ReportEngine* Current();

  // Puts an object with its children into the report.
  virtual ControlCode RunBand(const ObjectDef& object) = 0;
  // The default action of VISUALIZAR.
  virtual ControlCode Place(const ObjectDef& object) = 0;
  virtual int PageNumber() const = 0;

  // Set by QUEBRAR, and while the heads and feet of groups run.
  bool IsBreaking() const { return breaking_; }
  void SetBreaking(bool breaking) { breaking_ = breaking; }

  // The records that the run has laid out and not let go of yet: those on the page that is not
  // printed yet, or all that it wrote for the generator, which starts when the run has ended.
  uint32_t PendingRecords() const { return pendingRecords_; }

 protected:
  void HoldRecord() { ++pendingRecords_; }
  void ReleaseRecords() { pendingRecords_ = 0; }

 private:
  std::any outerEngine_;
  ReportMode outerMode_;
  bool breaking_ = false;
  uint32_t pendingRecords_ = 0;
};

}  // namespace kiv::rz

// One live calculation: it follows a view of a memory file, and keeps a record of another up to
// date for each of its result rows. Writing can run program code, so hold it by a shared pointer.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "db/record_change.h"
#include "qz/builtins/calculations/calc_setup.h"

namespace kiv {

class CalcRequest {
 public:
  CalcRequest(CalcSetup setup, std::unique_ptr<GEN_CALC_DATA> data);

  // Reads the whole source, finds the rows' records and writes them all. It ends a pause.
  void Start();
  // Blanks the results. No change is followed afterwards.
  void Stop();
  // Changes made meanwhile are missed until the next Start.
  void Pause(bool paused) { paused_ = paused; }

  void OnRecordChange(const RecordChange& change);

 private:
  void FollowSource(const RecordChange& change);
  void FollowTarget(const RecordChange& change);
  std::optional<CalcRecord> CurrentRecord() const;
  void AddCurrent();
  void UpdateCurrent();
  void LoadSource();
  void MatchTargets();
  void WriteResults(ChangedRows wanted = {});
  void WriteRow(size_t index);

  const CalcSetup setup_;
  const std::unique_ptr<GEN_CALC_DATA> data_;
  // The numbers that change notices carry, which differ from those of a redirected file.
  const FileNumber sourceFile_;
  const FileNumber targetFile_;
  std::array<uint32_t, kMaxCalcRows> targetNumbers_{};  // 0: the row has no record
  bool paused_ = false;
  bool writing_ = false;
};

}  // namespace kiv

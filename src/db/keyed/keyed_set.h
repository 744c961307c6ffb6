// The file set of one declared file: how it is opened, created and repaired, and the one way in
// which calls reach the engine, retried, traced and with their last error kept.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "db/isam/file_set.h"

namespace kiv {

class RecordFile;

class KeyedSet {
 public:
  explicit KeyedSet(const RecordFile& file) : file_(file) {}

  // Creates a missing pair and rebuilds a damaged one. What goes wrong is in the error log.
  bool Open();
  bool Close();
  bool Create(bool silently);
  // The set may be open; it is open again afterwards unless that fails. A data file that cannot
  // be carried over whole is left as it is, kept aside, and said so in the log, always.
  bool Rebuild();

  isam::FileSet& Engine() { return engine_; }

  enum class Retry { WhileBusy, WhileBusyOrGone };

  // How a call is named in the trace. A write names the taking of the file's turn to write too,
  // which comes first, and is traced only when it fails.
  struct Labels {
    std::string_view call;
    std::string_view lock{};
    // With the trace's letter F, even without QZ_LOG_CTREE.
    bool lockAlwaysTraced = false;
  };

  // Makes a call, again while another process is in the way.
  template <typename EngineCall>
  isam::Code Call(const Labels& labels, Retry retry, EngineCall call) {
    isam::Code code{};
    int attempt = 0;
    do {
      code = labels.lock.empty() ? isam::Code::Ok : engine_.Lock();
      if (Failed(code)) {
        TraceLockFailure(labels, code);
      } else {
        code = call(engine_);
        TraceResult(labels.call, code);
      }
    } while (Note(code, retry, attempt++));
    return code;
  }
  template <typename EngineCall>
  isam::Code Call(std::string_view label, Retry retry, EngineCall call) {
    return Call(Labels{label}, retry, call);
  }

  // The same, and once more after a rebuild has mended damage that it met. When the rebuild
  // fails, so does the call, with its own answer.
  template <typename EngineCall>
  isam::Code CallAndRepair(const Labels& labels, Retry retry, EngineCall call) {
    const isam::Code code = Call(labels, retry, call);
    return Failed(code) && Repair(code) ? Call(labels, retry, call) : code;
  }
  template <typename EngineCall>
  isam::Code CallAndRepair(std::string_view label, Retry retry, EngineCall call) {
    return CallAndRepair(Labels{label}, retry, call);
  }

  // Remembers the code when it is a failure; true when it is none. A pair that could not be made
  // (`creating`) keeps the system's word for Missing too: its folder may be one that cannot be
  // written.
  bool Succeeded(isam::Code code, bool creating = false);
  int TakeLastError() { return static_cast<int>(std::exchange(lastError_, isam::Code::Ok)); }
  // What the system said of that failure, when it said something.
  std::string TakeLastReason() { return std::exchange(lastReason_, {}); }

  // For a step that repairs nothing: when the code says that the data file is damaged, keeps it
  // aside and says so in the log, once until the set is opened again. `step` names the step.
  void NoteDamage(isam::Code code, std::string_view step);

  // Unless the program asked for quiet, or the code is one that programs handle every day.
  void LogEngineError(isam::Code code) const;

 private:
  static void TraceResult(std::string_view label, isam::Code code);
  static void TraceLockFailure(const Labels& labels, isam::Code code);
  bool Note(isam::Code code, Retry retry, int attempt);
  isam::Code OpenEngine();
  bool OpenOrMend();
  bool CreateMissing();
  bool Repair(isam::Code code);
  isam::Code RebuildPair();

  const RecordFile& file_;
  isam::FileSet engine_;
  isam::Code lastError_ = isam::Code::Ok;
  std::string lastReason_;
  bool rebuildFailed_ = false;
  bool damageReported_ = false;  // the data file is kept aside and named in the log already
};

}  // namespace kiv

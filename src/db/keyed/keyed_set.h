// The file set of one declared file: how it is opened, created and repaired, and the one way in
// which calls reach the engine, retried, traced and with their last error kept.
#pragma once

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
  // The set may be open; it is open again afterwards unless that fails.
  bool Rebuild();

  isam::FileSet& Engine() { return engine_; }

  enum class Retry { WhileBusy, WhileBusyOrGone };

  // Makes a call, again while another process is in the way. `label` names it in the trace.
  template <typename EngineCall>
  isam::Code Call(std::string_view label, Retry retry, EngineCall call) {
    isam::Code code{};
    int attempt = 0;
    do {
      code = call(engine_);
    } while (Note(label, code, retry, attempt++));
    return code;
  }

  // The same, and once more after repairing damage that it met.
  template <typename EngineCall>
  isam::Code CallAndRepair(std::string_view label, Retry retry, EngineCall call) {
    const isam::Code code = Call(label, retry, call);
    return Failed(code) && Repair(code) ? Call(label, retry, call) : code;
  }

  // Remembers the code when it is a failure; true when it is none.
  bool Succeeded(isam::Code code);
  int TakeLastError() { return static_cast<int>(std::exchange(lastError_, isam::Code::Ok)); }

  // Unless the program asked for quiet, or the code is one that programs handle every day.
  void LogEngineError(isam::Code code) const;

 private:
  bool Note(std::string_view label, isam::Code code, Retry retry, int attempt);
  isam::Code OpenEngine();
  bool OpenOrMend();
  bool CreateMissing();
  bool Repair(isam::Code code);
  isam::Code RebuildPair();

  const RecordFile& file_;
  isam::FileSet engine_;
  isam::Code lastError_ = isam::Code::Ok;
};

}  // namespace kiv

// The trace log's file and writer thread. Only trace_log.cpp uses this.
#pragma once

#include <atomic>
#include <string_view>

#include "qz/base/log_file.h"
#include "qz/base/log_item.h"
#include "qz/base/log_writer.h"

namespace kiv {

// The caller serialises Open, OpenWithVersionBlock, Queue and Close.
class TraceOutput {
 public:
  TraceOutput();

  // False when the file cannot be opened; the next call tries again.
  bool Open();
  // An open made here also writes the version block: once, and then at the head of each new file.
  bool OpenWithVersionBlock();
  bool IsOpen() const { return file_.IsOpen(); }

  // Leaves the chunk empty.
  void Queue(LogChunk& chunk);
  void Close();

  void StartWriter() { writer_.Start(); }
  void StopWriter() { writer_.Stop(); }

  // The file's server is gone and the process is ending: nothing more should be logged.
  bool IsLost() const { return lost_; }

  void WriteFromCrash(std::string_view text) { file_.AppendFromCrash(text); }
  void WritePendingFromCrash();

 private:
  void Write(std::string_view text);
  void CheckServer(WinError error);

  LogFile file_;
  LogWriter writer_;
  std::atomic<bool> opened_ = false;  // as producers see it: a rotation clears it too
  std::atomic<bool> lost_ = false;
  bool versionBlockDue_ = true;
};

}  // namespace kiv

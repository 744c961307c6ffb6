#include "qz/base/trace_output.h"

#include <utility>

#include "platform/environment.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/log_hooks.h"
#include "qz/base/version_block.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds kIdleTime{1200};

}  // namespace

TraceOutput::TraceOutput()
    : writer_({.write = [this](std::string_view text) { Write(text); },
               .flush = [this] { file_.Flush(); },
               .close = [this] { file_.Close(); },
               .idleTime = kIdleTime,
               .throttlesProducers = true}) {}

bool TraceOutput::Open() {
  if (opened_ && file_.IsOpen()) return true;
  const std::string name = Get_Env("QZLOGFILE").value_or("qz.log");
  CheckServer(file_.Open(name, environment::Get("QZFLUSH").has_value()));
  if (file_.TakeStartedEmpty()) versionBlockDue_ = true;
  opened_ = file_.IsOpen();
  return opened_;
}

bool TraceOutput::OpenWithVersionBlock() {
  if (opened_ && file_.IsOpen()) return true;
  if (!Open()) return false;
  if (std::exchange(versionBlockDue_, false)) writer_.Write(Log_Version_Block());
  return true;
}

void TraceOutput::Queue(LogChunk& chunk) {
  if (chunk.holdsRawBytes) Blank_Line_Controls(chunk.text);
  if (!chunk.text.empty()) writer_.Write(chunk.text);
  chunk.text.clear();
  chunk.holdsRawBytes = false;
}

void TraceOutput::Close() {
  if (!lost_) writer_.Close();
}

void TraceOutput::WritePendingFromCrash() {
  std::optional<std::string_view> text = writer_.TakePending();
  if (!text) return;
  const bool spanish = Get_Language() == Language::Spanish;
  WriteFromCrash(spanish ? "\nLineas pendientes para escribirse en qz.log\n"
                         : "\nPending lines to be written in qz.log\n");
  for (; text; text = writer_.TakePending()) WriteFromCrash(*text);
  WriteFromCrash(spanish ? "\nFin de lineas pendientes para qz.log\n"
                         : "\nEnd of pending lines for qz.log\n");
}

void TraceOutput::Write(std::string_view text) {
  const LogFile::Appended result = file_.Append(text);
  if (result.rotated) opened_ = false;
  CheckServer(result.error);
}

void TraceOutput::CheckServer(WinError error) {
  if (error != WinError::BadNetPath || !Log_Hooks().lostServer) return;
  if (!lost_.exchange(true)) Log_Hooks().lostServer();
}

}  // namespace kiv

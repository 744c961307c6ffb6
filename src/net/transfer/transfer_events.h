// What transfers tell the program, as message 998, and the log. Any thread may call.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "net/nodes/network.h"
#include "qz/base/trace_log.h"

namespace kiv {

// Events, and from Done on the ways in which a transfer ends. Programs test the numbers.
enum class MtaCode : int32_t {
  UpdateCompleted = 51,
  Progress = 52,
  CheckFailed = 53,
  UpdateFileDone = 56,
  CheckDeferred = 57,
  NoVersionFile = 58,
  ListUnreadable = 59,
  Uploaded = 60,
  Downloaded = 61,

  Done = 100,
  NoSession = 101,
  NothingToFetch = 102,
  NoConnection = 103,
  NotFound = 104,
  LocalFileNotOpened = 105,
  NotSent = 106,
  NotPlaced = 107,  // writing, renaming, unpacking, checking or moving
  BodyNotWritten = 108,
  LocalFileMissing = 109,
  ReadFailed = 111,
  BadAnswer = 112,
  Stopped = 113,
  Unavailable = 118,
};

constexpr int Number_Of(MtaCode code) { return static_cast<int>(code); }

// Such a failure of one file ends a whole update.
bool Is_Fatal(MtaCode status);

// docs/file-transfer.md gives the 428 bytes.
struct MtaEventRecord {
  uint32_t total = 0;
  uint32_t done = 0;
  uint32_t secondsLeft = 0;
  char updateMode = 0;
  char crcMode = 0;
  std::string version;
  std::string directory;
  std::string file;
  uint32_t filesDone = 0;
  uint32_t serverAddress = 0;
  NodeCode fromNode = 0;
  NodeCode toNode = 0;
  uint32_t speed = 0;
  std::string verb;
};

void Mta_Post_Record(MtaCode code, const MtaEventRecord& record);

// It is handled on the program's thread, since handling it may stop the agent.
void Mta_Post_Connection_Event(NetEventKind kind, NodeCode node);

template <typename... Args>
void Mta_Trace(fmt::format_string<const Args&...> pattern, const Args&... args) {
  if (Log_Wants(LogDetailFlags::Remote)) Log_Begin_Line("MTA: " + fmt::format(pattern, args...));
}

// An error of the agents: into the trace log, and unless QZ_ERROR_MUTE says otherwise also into the
// program's error records and its recent messages.
void Mta_Log_Text(std::string_view text);

template <typename... Args>
void Mta_Log(fmt::format_string<const Args&...> pattern, const Args&... args) {
  Mta_Log_Text(fmt::format(pattern, args...));
}

}  // namespace kiv

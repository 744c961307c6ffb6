// Events for a remote log collector, sent by an outside module (remote_log_module.h) that the first
// send loads. Interpreter thread only.
#pragma once

#include <cstdint>
#include <string>

#include "qz/base/runtime_error.h"

namespace kiv {

class SysInfoTable;

struct RemoteLogEvent {
  std::string owner;
  char informationType = 0;
  std::string information;
  std::string sender;
  std::string recipient;
  uint32_t messageType = 0;
  uint32_t messageClass = 0;
  uint32_t tableCode = 0;
  char firstMark = 0;
  std::string recipients;  // node codes of four bytes
  uint32_t number = 0;
  char secondMark = 0;
};

// 6504 without the module or one of its entries. 6505 the first time that it will not start; after
// that, events are dropped without an error until it does.
RuntimeError Remote_Log_Send(const RemoteLogEvent& event);

// Adds the module's status as rows named "qlog_...". 6504 when no send has loaded it, or it has
// none.
RuntimeError SysInfo_Remote_Log(SysInfoTable& table);

}  // namespace kiv

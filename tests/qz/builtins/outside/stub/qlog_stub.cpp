// Stands in for the remote-log module: it appends each event to "events.txt", and will not start
// while there is a file "refuse".
#include <cstring>
#include <fstream>

#include "qz/builtins/system_info/remote_log_module.h"

extern "C" {

// Declares the function with the header's own type. Functions with C linkage cannot be overloaded,
// so a definition below with other parameters would not compile.
kiv::qlog::SendLog QLOG_Send_Log;

int QLOG_Start() { return std::ifstream("refuse") ? 0 : 1; }

int QLOG_Send_Log(const char* owner, char informationType, const char* recipient,
                  const char* sender, uint32_t messageType, uint32_t messageClass,
                  kiv::qlog::TableCode table, char firstMark, uint32_t number, char secondMark,
                  char* /*spareText*/, const char* information, uint32_t informationLength,
                  const char* recipients, uint32_t recipientsLength, const char* date,
                  const char* time, const char* tenThousandths) {
  // The information and the recipients are taken by their lengths and need no terminator; the
  // other texts are written as C strings and do.
  std::ofstream("events.txt", std::ios::app)
      << owner << ' ' << informationType << ' ' << std::string(information, informationLength)
      << ' ' << sender << '>' << recipient << ' ' << messageType << messageClass << table.code
      << firstMark << number << secondMark << ' ' << std::string(recipients, recipientsLength)
      << ' ' << date << ' ' << time << '.' << tenThousandths << '\n';
  return 0;
}

// Writes at fixed offsets, the last four bytes at 168, so the caller's buffer must hold at least
// 172 bytes. memcpy stores the numbers whatever the buffer's alignment.
void QLOG_Report(char* status) {
  const int32_t port = 514;
  const int32_t lastFlag = -1;
  std::strcpy(status + 68, "colector");
  std::memcpy(status + 88, &port, sizeof port);
  std::memcpy(status + 168, &lastFlag, sizeof lastFlag);
}

// The argument must point to an int: one that holds 21 gives 42.
int Twice(void* number) { return *static_cast<int*>(number) * 2; }
}

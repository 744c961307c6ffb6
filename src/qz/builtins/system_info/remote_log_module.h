// What the outside module "qlog.so" offers: the entries "QLOG_Start", "QLOG_Send_Log" and
// "QLOG_Report", with C linkage.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::qlog {

struct TableCode {
  uint32_t code;
  uint32_t reserved;
};

// Not 0 when the module is ready to send.
using Start = int();

// The date is YYYYMMDD, the time HHMMSS and the fraction four digits, all local.
using SendLog = int(const char* owner, char informationType, const char* recipient,
                    const char* sender, uint32_t messageType, uint32_t messageClass,
                    TableCode table, char firstMark, uint32_t number, char secondMark,
                    char* spareText, const char* information, uint32_t informationLength,
                    const char* recipients, uint32_t recipientsLength, const char* date,
                    const char* time, const char* tenThousandths);

inline constexpr size_t kSpareTextSize = 16;

// Fills the status record: four texts of 32, 16, 20 and 20 bytes, then 32-bit numbers.
using Report = void(char* status);

inline constexpr size_t kStatusSize = 176;

}  // namespace kiv::qlog

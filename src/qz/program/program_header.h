// The program-wide settings at the start of a program file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "qz/program/numbers.h"

namespace kiv {

struct ProgramHeader {
  static constexpr char kFirstMarker = '@';
  static constexpr char kSecondMarker = '*';
  static constexpr uint8_t kKindWithLengths = 4;
  static constexpr uint16_t kNoGroupTable = 0xFFFF;

  char firstMarker = kFirstMarker;
  char secondMarker = kSecondMarker;
  uint8_t kind = 0;
  uint16_t networkFlags = 0;  // 0: the program uses no network

  uint16_t fileCount = 0;
  uint16_t sourceCount = 0;
  uint16_t reportCount = 0;
  uint16_t variableCount = 0;         // table 3: spaces 0 and 1
  uint16_t messageVariableCount = 0;  // table 4: space 2
  uint16_t messageCount = 0;
  uint16_t eventCount = 0;
  uint16_t resourceCount = 0;
  uint16_t groupCount = 0;
  uint16_t keyedFileCount = 0;
  std::array<uint32_t, 3> areaSizes{};

  FileNumber colourSchemeFile = 0;
  FileNumber printerFile = 0;
  FileNumber pageFormatFile = 0;
  FileNumber printerModelFile = 0;

  ObjectId startObject = 0;
  uint8_t integerDigits = 0;  // of decimal numbers
  uint8_t decimalDigits = 0;
  char separator = '.';
  bool hasTriggers = false;
  bool singleInstance = false;
  bool resourcePerMessage = false;  // otherwise all messages use resource 0
  std::string helpFile;             // empty: none
  std::string aliasFile;            // empty: none

  // From the record that follows a header of kKindWithLengths. When above 0 they replace the start
  // configuration's lengths.
  int16_t lineLength = 0;
  int16_t textLength = 0;

  int NumberWidth() const { return integerDigits + decimalDigits + 1; }
};

}  // namespace kiv

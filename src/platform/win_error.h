// Programs test Windows error numbers, so the file and process services answer with those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kiv {

enum class WinError : uint32_t {
  None = 0,
  InvalidFunction = 1,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  NotEnoughMemory = 8,
  BadFormat = 11,
  InvalidData = 13,
  NotSameDevice = 17,
  NoMoreFiles = 18,
  WriteProtect = 19,
  WriteFault = 29,
  GeneralFailure = 31,
  SharingViolation = 32,
  EndOfFile = 38,
  NotSupported = 50,
  BadNetPath = 53,
  DeviceGone = 55,
  FileExists = 80,
  InvalidParameter = 87,
  BrokenPipe = 109,
  DiskFull = 112,
  InvalidName = 123,
  ModuleNotFound = 126,
  ProcedureNotFound = 127,
  DirectoryNotEmpty = 145,
  AlreadyExists = 183,
  BadExecutable = 193,
  NameTooLong = 206,
  NotADirectory = 267,
  IoDevice = 1117,
  PrivilegeNotHeld = 1314,
  // What stands at a name is not the file that was meant: a link, a pipe, a device or a folder.
  CantAccessFile = 1920,
  Timeout = 1460,
};

constexpr bool Failed(WinError error) { return error != WinError::None; }
constexpr int Number_Of(WinError error) { return static_cast<int>(error); }

// The file server that holds the application has gone away.
constexpr bool Is_Lost_Server(WinError error) {
  return error == WinError::BadNetPath || error == WinError::DeviceGone;
}

WinError Win_Error(int errorNumber);

// Tells a missing file (2) from a missing folder (3) by whether the parent of `path` exists.
WinError Win_Error(int errorNumber, const std::filesystem::path& path);

// What the number means, in English, for a person who reads a log or a terminal: "No space left on
// device" for DiskFull. Ends with the number itself.
std::string Win_Error_Text(WinError error);

}  // namespace kiv

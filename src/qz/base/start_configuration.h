// The run-time's directories and the values of "qconfig.cfg" (docs/start-configuration.md).
//
// Paths here are program paths: Windows-1252, and a directory ends in its separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// Until Read_Start_Configuration, the values are those of the shipped file and the directories are
// empty, which means the current one.
struct StartConfiguration {
  std::string systemDirectory;    // DDIR
  std::string baseDirectory;      // its parent, without a final separator
  std::string mediaDirectory;     // MEDIA
  std::string finishRequestPath;  // the file "TERMINAR"

  // The numbers in the comments are positions in the file.
  std::uint16_t fileNameLength = 64;        // 1
  std::uint16_t pathLength = 260;           // 2
  std::uint16_t extensionLength = 4;        // 3
  std::uint16_t loaderTextLength = 256;     // 7
  std::uint16_t lineLength = 4096;          // 24; a compiled program may replace it
  std::uint16_t secondTextLength = 4096;    // 26; so too
  std::uint16_t messageTextLength = 256;    // 36
  std::uint32_t maximumItemLength = 65535;  // 37
  std::string directories[4];               // 38 to 41
  std::string programExtension = ".qzo";    // 47
  std::string fallbackName = "INDEFINIDO";  // 51
  std::string startDirectory = ".\\";       // 52

  bool KeepsCurrentDirectory() const { return startDirectory == ".\\" || startDirectory == "./"; }
};

// Written only during start-up and program loading, before other threads read it.
StartConfiguration& Start_Configuration();

// Settles DDIR, PATH and MEDIA, makes DDIR the current directory and reads the file. A missing or
// malformed file ends the process through Fatal_Error.
void Read_Start_Configuration();
void Free_Start_Configuration();

// A bare name is put into the system (media) directory; one with "\", "/" or ":" stays as it is.
std::string System_Path_File(std::string_view name);
std::string Media_Path_File(std::string_view name);

}  // namespace kiv

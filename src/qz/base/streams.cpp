#include "qz/base/streams.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/file.h"
#include "qz/base/fatal.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

std::function<void(std::string_view)>& Open_Error_Callback() {
  static std::function<void(std::string_view)> callback;
  return callback;
}

// The flags of open(2) for a mode of fopen, with "e" given, as every one here is.
int Flags_Of(std::string_view mode) {
  const bool both = mode.find('+') != std::string_view::npos;
  switch (mode.front()) {
    case 'w': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return both ? O_RDWR : O_RDONLY;
  }
}

// Through the door for files that a program names: never waiting on a pipe at the name, never
// making a file where a dangling link leads.
Stream Open_Stream(std::string_view name, const char* mode, OpenPurpose purpose) {
  File file;
  Stream stream;
  if (!Failed(Open_Data_File(file, Native_Path(name), Flags_Of(mode)))) {
    stream.reset(fdopen(file.Get(), mode));
    if (stream) file.Release();
  }
  if (!stream) Report_Open_Error(name, purpose);
  return stream;
}

std::string_view Open_Error_Text(OpenPurpose purpose) {
  switch (purpose) {
    case OpenPurpose::Input: return "Al abrir para entrada, archivo";
    case OpenPurpose::Output: return "Al abrir para salida, archivo";
    case OpenPurpose::Update: return "Al abrir para entrada/salida, archivo";
    case OpenPurpose::Append: return "Al abrir para aumentar, archivo";
  }
  return {};
}

}  // namespace

Stream Open_Text_Read(std::string_view name) {
  Stream stream = Open_Binary_Read(name);
  if (stream && flock(fileno(stream.get()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    stream.reset();
    Report_Open_Error(name, OpenPurpose::Input);
  }
  return stream;
}

Stream Open_Text_Write(std::string_view name) { return Open_Binary_Write(name); }

Stream Open_Text_Update(std::string_view name) { return Open_Binary_Update(name); }

Stream Open_Text_Append(std::string_view name) { return Open_Binary_Append(name); }

Stream Open_Binary_Read(std::string_view name) {
  return Open_Stream(name, "re", OpenPurpose::Input);
}

Stream Open_Binary_Write(std::string_view name) {
  return Open_Stream(name, "we", OpenPurpose::Output);
}

Stream Open_Binary_Update(std::string_view name) {
  return Open_Stream(name, "r+e", OpenPurpose::Update);
}

Stream Open_Binary_Append(std::string_view name) {
  return Open_Stream(name, "ae", OpenPurpose::Append);
}

void Report_Open_Error(std::string_view name, OpenPurpose purpose) {
  Set_Error_State(1, Open_Error_Text(purpose), name);
  if (!Open_Error_Callback()) Fatal_Exit();
  Open_Error_Callback()(name);
}

void Set_Open_Error_Callback(std::function<void(std::string_view name)> callback) {
  Open_Error_Callback() = std::move(callback);
}

bool Has_Open_Error_Callback() { return static_cast<bool>(Open_Error_Callback()); }

bool Stdio_File_Exists(std::string_view name) {
  return !Failed(File().Open(Native_Path(name), O_RDONLY));
}

bool Create_New_File(std::string_view name) {
  return !Failed(File().Open(Native_Path(name), O_WRONLY | O_CREAT | O_EXCL));
}

bool Close_File_Slot(Stream& slot) { return slot && std::fclose(slot.release()) == 0; }

std::optional<std::string> Read_Text_Line(std::FILE* stream, std::size_t longest) {
  if (longest == 0) return std::nullopt;
  std::string line;
  while (line.size() < longest) {
    const int next = std::getc(stream);
    if (next == '\n' || next == '\f') break;
    if (next == EOF) {
      line.resize(Trim_Right(line, "\r\x1A").size());
      if (line.empty()) return std::nullopt;
      break;
    }
    line += static_cast<char>(next);
  }
  line.resize(Trim_Right(line, "\r").size());
  return line;
}

}  // namespace kiv

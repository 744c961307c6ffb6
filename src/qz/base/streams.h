// C streams by program path, for files without which the caller cannot go on.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// A failure goes to Report_Open_Error; the stream is null only if that returns. Line ends are never
// translated. Open_Text_Read keeps others from locking the file, and fails if one has.
Stream Open_Text_Read(std::string_view name);
Stream Open_Text_Write(std::string_view name);
Stream Open_Text_Update(std::string_view name);
Stream Open_Text_Append(std::string_view name);
Stream Open_Binary_Read(std::string_view name);
Stream Open_Binary_Write(std::string_view name);
Stream Open_Binary_Update(std::string_view name);
Stream Open_Binary_Append(std::string_view name);

// Sets the error state and calls the open-error callback, which is Fatal_Exit unless replaced
// during start-up.
enum class OpenPurpose { Input, Output, Update, Append };
void Report_Open_Error(std::string_view name, OpenPurpose purpose);
void Set_Open_Error_Callback(std::function<void(std::string_view name)> callback);
bool Has_Open_Error_Callback();

// Whether it can be opened for reading.
bool Stdio_File_Exists(std::string_view name);

// Makes an empty file; false when it exists or cannot be made.
bool Create_New_File(std::string_view name);

// False when the slot was empty or the last data could not be written.
bool Close_File_Slot(Stream& slot);

// Up to a line feed or form feed, without closing CRs (or Ctrl-Zs at the end of the file). The rest
// of a longer line is the next one. Nothing at the end of the file.
std::optional<std::string> Read_Text_Line(std::FILE* stream, std::size_t longest);

}  // namespace kiv

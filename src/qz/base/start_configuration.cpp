#include "qz/base/start_configuration.h"

#include "platform/environment.h"
#include "platform/paths.h"
#include "qz/base/directories.h"
#include "qz/base/env.h"
#include "qz/base/fatal.h"
#include "qz/base/number_text.h"
#include "qz/base/path_names.h"
#include "qz/base/streams.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kFileName = "qconfig.cfg";
constexpr std::size_t kLongestLine = 255;
constexpr std::size_t kLongestNumber = 6;

// Hands out the file's values in order. Any flaw is fatal.
class ValueReader {
 public:
  explicit ValueReader(std::string path)
      : path_(std::move(path)), stream_(Open_Binary_Read(path_)) {
    if (!stream_) Fatal_Exit();
  }

  std::string Text(std::size_t longest) {
    while (const auto line = Read_Text_Line(stream_.get(), kLongestLine)) {
      std::string value = Squeeze_Blanks(Copy_Until_Char(*line, ';'));
      if (value.size() > longest) Fatal_Error("Longitud ilegal de Parametro", value);
      if (!value.empty()) return value;
    }
    Fatal_Bad_End_Of_File(path_);
  }

  // Keeps the bits that the type holds.
  template <typename Number>
  Number Read() {
    const std::string value = Text(kLongestNumber);
    if (!Is_Digit_String(value)) Fatal_Error("Parametro no numerico", value);
    const auto number = static_cast<Number>(std::stoul(value));
    if (number == 0) Fatal_Error("Parametro no puede ser", value);
    return number;
  }

  void SkipNumbers(int count) {
    for (int i = 0; i < count; ++i) Read<std::uint32_t>();
  }

  void SkipTexts(int count, std::size_t longest) {
    for (int i = 0; i < count; ++i) Text(longest);
  }

 private:
  std::string path_;
  Stream stream_;
};

void Read_Numbers(ValueReader& values, StartConfiguration& configuration) {
  configuration.fileNameLength = values.Read<std::uint16_t>();
  configuration.pathLength = values.Read<std::uint16_t>();
  configuration.extensionLength = values.Read<std::uint16_t>();
  values.SkipNumbers(3);
  configuration.loaderTextLength = values.Read<std::uint16_t>();
  values.SkipNumbers(16);
  configuration.lineLength = values.Read<std::uint16_t>();
  values.SkipNumbers(1);
  configuration.secondTextLength = values.Read<std::uint16_t>();
  values.SkipNumbers(9);
  configuration.messageTextLength = values.Read<std::uint16_t>();
  configuration.maximumItemLength = values.Read<std::uint32_t>();
}

void Read_Texts(ValueReader& values, const std::string& home, StartConfiguration& configuration) {
  const std::size_t longestName = configuration.fileNameLength + 1;
  for (std::string& directory : configuration.directories) {
    const std::string value = values.Text(longestName);
    directory = value == "." ? home : Add_Backslash(value);
  }
  values.SkipTexts(2, configuration.pathLength);
  values.SkipTexts(1, longestName);
  values.SkipTexts(2, configuration.extensionLength);
  configuration.programExtension = values.Text(configuration.extensionLength);
  values.SkipTexts(3, configuration.pathLength);
  configuration.fallbackName = values.Text(configuration.pathLength);
  configuration.startDirectory = values.Text(configuration.pathLength);
}

// Absolute, so that it still means the same after the change into it.
fs::path Settle_System_Directory() {
  const std::optional<std::string> setting = Get_Env("DDIR");
  std::error_code ignored;
  fs::path directory = setting ? fs::absolute(Native_Path(*setting), ignored).lexically_normal()
                               : Executable_Path().parent_path();
  if (!directory.has_filename()) directory = directory.parent_path();
  if (!setting || !Is_Rooted_Path(*setting)) Set_Env("DDIR", Program_Path(directory));
  fs::current_path(directory, ignored);
  return directory;
}

void Prepend_To_Search_Path(const fs::path& directory) {
  const std::string previous = environment::Get_Native("PATH").value_or("");
  environment::Set_Native("PATH", directory.string() + (previous.empty() ? "" : ":" + previous));
}

std::string Settle_Media_Directory(const fs::path& systemDirectory) {
  std::optional<std::string> media = Get_Env("MEDIA");
  if (!media) {
    const std::string sibling = Program_Path(systemDirectory.parent_path() / "MEDIA");
    media = Is_Directory(sibling) ? sibling : Get_Current_Dir();
    Set_Env("MEDIA", *media);
  }
  return Add_Backslash(*media);
}

std::string Base_Directory_Of(std::string_view systemDirectory) {
  systemDirectory.remove_suffix(1);
  const std::size_t separator = systemDirectory.find_last_of(kPathSeparators);
  return std::string(separator == std::string_view::npos ? ""
                                                         : systemDirectory.substr(0, separator));
}

std::string File_In(const std::string& directory, std::string_view name) {
  const bool hasPath = name.find_first_of("\\/:") != std::string_view::npos;
  return hasPath ? std::string(name) : directory + std::string(name);
}

}  // namespace

StartConfiguration& Start_Configuration() {
  static auto* configuration = new StartConfiguration;  // never destroyed: the log reads it at exit
  return *configuration;
}

void Read_Start_Configuration() {
  StartConfiguration& configuration = Start_Configuration();
  const fs::path directory = Settle_System_Directory();
  Prepend_To_Search_Path(directory);
  configuration.mediaDirectory = Settle_Media_Directory(directory);
  configuration.systemDirectory = Add_Backslash(Program_Path(directory));
  configuration.baseDirectory = Base_Directory_Of(configuration.systemDirectory);
  configuration.finishRequestPath = System_Path_File("TERMINAR");

  const std::string home = Stdio_File_Exists(System_Path_File(kFileName))
                               ? configuration.systemDirectory
                               : Add_Backslash(Get_Current_Dir());
  ValueReader values(File_In(home, kFileName));
  Read_Numbers(values, configuration);
  Read_Texts(values, home, configuration);
}

void Free_Start_Configuration() { Start_Configuration() = {}; }

std::string System_Path_File(std::string_view name) {
  return File_In(Start_Configuration().systemDirectory, name);
}

std::string Media_Path_File(std::string_view name) {
  return File_In(Start_Configuration().mediaDirectory, name);
}

}  // namespace kiv

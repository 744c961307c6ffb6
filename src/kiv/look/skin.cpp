/*
 * Reads skins, text files of colours under headings, lays them over the classic colours and
 * installs the result as the system colours. Load_Skin parses a file and builds the table before
 * it replaces what `state` holds, raises the generation and runs the listeners. The parsed
 * sections stay in `state`, so Get_Skin_Schema can answer without reading the file again. Private
 * fonts wait for the toolkit to start, and their numbers are kept for Release_Skin_And_Fonts.
 */
#include "kiv/look/skin.h"

#include <fcntl.h>
#include <QFontDatabase>
#include <charconv>

#include <map>
#include <string>
#include <vector>

#include "kiv/toolkit/toolkit.h"
#include "platform/code_page.h"
#include "platform/disk.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr std::string_view kSkinConfiguration = "corvaneskin.cfg";
constexpr std::string_view kFontConfiguration = "corvanefont.cfg";
constexpr std::string_view kDefaultSkin = "Blue_Normal.ini";

using Overrides = std::map<SystemColour, Colour>;
// By lower-case name. The one without a name holds the lines before the first heading.
using Sections = std::map<std::string, Overrides>;

struct SkinState {
  std::string currentFile;
  Sections sections;
  int32_t generation = 0;
  std::vector<std::function<void()>> listeners;
  std::vector<int> privateFonts;
};

SkinState state;

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Nothing is put between directory and name, so the directory must end in its own separator.
std::string In_System_Directory(std::string_view name) {
  if (Is_Rooted_Path(name)) return std::string(name);
  return Start_Configuration().systemDirectory + std::string(name);
}

// None means that the file could not be read; an empty file gives no lines. Trimming removes
// carriage returns, and a blank line stays as an empty one, so the others keep their places.
std::optional<std::vector<std::string>> Read_Lines(std::string_view programPath) {
  // Only a regular file is a skin: a pipe or a device at its name is none, and is not waited on.
  File file;
  if (Failed(Open_Data_File(file, Native_Path(programPath), O_RDONLY))) return std::nullopt;
  uint64_t size = 0;
  std::string text;
  if (Failed(file.Size(size)) || Failed(file.ReadAt(0, size, text))) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    lines.emplace_back(Trimmed(rest.substr(0, end)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return lines;
}

// Takes three numbers from 0 to 255: "12, 34, 56" gives Rgb(12, 34, 56). "300" overflows the byte,
// "12x" leaves text over and "1,2" has an empty third part, so each of these gives none.
std::optional<Colour> Parse_Colour(std::string_view text) {
  std::array<uint8_t, 3> channels{};
  for (uint8_t& channel : channels) {
    const size_t comma = std::min(text.find(','), text.size());
    const std::string_view number = Trimmed(text.substr(0, comma));
    const char* end = number.data() + number.size();
    const auto parsed = std::from_chars(number.data(), end, channel);
    if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  return Rgb(channels[0], channels[1], channels[2]);
}

Sections Parse_Skin(const std::vector<std::string>& lines) {
  Sections sections;
  // The nameless section is made before any line is read, because Colours_Of counts on it. The
  // pointer stays valid while sections are added, since std::map does not move its elements.
  Overrides* section = &sections[""];
  for (std::string_view line : lines) {
    if (line.starts_with('[') && line.ends_with(']')) {
      // A repeated heading, whatever its letter case, continues the same section, where a later
      // line for a colour replaces an earlier one.
      section = &sections[Ansi_Lower(Trimmed(line.substr(1, line.size() - 2)))];
    } else if (const size_t equals = line.find('='); equals != std::string_view::npos) {
      const auto index = System_Colour_Named(Trimmed(line.substr(0, equals)));
      const auto colour = Parse_Colour(line.substr(equals + 1));
      if (index && colour) (*section)[*index] = *colour;
    }
  }
  return sections;
}

// Later layers win: the classic colours, then the nameless section, then the named one. With no
// skin loaded the map is empty, and the search fails before `at` is reached.
std::optional<SystemColourTable> Colours_Of(const Sections& sections, std::string_view name) {
  const auto section = sections.find(Ansi_Lower(name));
  if (section == sections.end()) return std::nullopt;
  SystemColourTable colours = Classic_Colours();
  for (const Overrides* overrides : {&sections.at(""), &section->second}) {
    for (auto [index, colour] : *overrides) colours[static_cast<size_t>(index)] = colour;
  }
  return colours;
}

void Load_Configured_Skin() {
  const auto lines =
      Read_Lines(In_System_Directory(kSkinConfiguration)).value_or(std::vector<std::string>());
  if (lines.size() > 1) Set_Color_Radius(lines[1]);
  Load_Skin(lines.empty() || lines[0].empty() ? kDefaultSkin : lines[0]);
  environment::Remove("QZSKIN");
}

void Add_Private_Fonts() {
  const auto names = Read_Lines(In_System_Directory(kFontConfiguration));
  if (!names) return;
  for (const std::string& name : *names) {
    if (name.empty()) continue;
    // Qt's font database needs the application object, so the path is worked out now and the font
    // added once the toolkit is up.
    When_Toolkit_Starts([path = Native_Path(In_System_Directory(name))] {
      const int font = QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
      if (font >= 0) state.privateFonts.push_back(font);
    });
  }
}

}  // namespace

void Init_Skin_And_Fonts() {
  if (!Skin_Is_Loaded()) Load_Configured_Skin();
  Add_Private_Fonts();
}

void Load_Skin(std::string_view skin) {
  std::string_view section;
  if (skin.ends_with(')')) {
    // Searches from the end, so "a(1).ini(Dark)" gives the file "a(1).ini" and the section "Dark".
    const size_t open = skin.rfind('(');
    if (open == std::string_view::npos) return;
    section = skin.substr(open + 1, skin.size() - open - 2);
    skin = skin.substr(0, open);
  }
  const std::string file = In_System_Directory(skin);
  const auto lines = Read_Lines(file);
  if (!lines) {
    Trace("SKIN ERROR archivo = {}", file);
    return;
  }
  if (file == state.currentFile) return;

  Sections sections = Parse_Skin(*lines);
  const auto colours = Colours_Of(sections, section);
  // Nothing has been stored yet, so an unknown section leaves the current skin as it was.
  if (!colours) return;
  state.currentFile = file;
  state.sections = std::move(sections);
  ++state.generation;
  Set_System_Colours(*colours);
  // State and system colours are in place before the listeners run. A listener must not call
  // On_Skin_Loaded, as growing the vector would break this loop.
  for (const auto& listener : state.listeners) listener();
}

bool Skin_Is_Loaded() { return !state.currentFile.empty(); }

int32_t Skin_Generation() { return state.generation; }

void On_Skin_Loaded(std::function<void()> listener) {
  state.listeners.push_back(std::move(listener));
}

std::optional<SystemColourTable> Get_Skin_Schema(std::string_view section) {
  return section.empty() ? std::nullopt : Colours_Of(state.sections, section);
}

// Goes back to the classic colours without running the listeners. The generation is not reset, so
// the next load raises it further.
void Release_Skin_And_Fonts() {
  for (int font : std::exchange(state.privateFonts, {})) QFontDatabase::removeApplicationFont(font);
  state.currentFile.clear();
  state.sections.clear();
  Set_System_Colours(Classic_Colours());
}

}  // namespace kiv

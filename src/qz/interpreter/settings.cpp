/*
 * Turns environment variables into the run-time's settings. Plain values are copied into one
 * shared RuntimeSettings whenever the environment is read. Action settings instead call a function
 * that a subsystem registered, and they wait in the environment until Apply_Deferred_Settings
 * allows them; from then on each reading applies them at once. The user library is handled here as
 * well: it is looked for as a folder, named like the library without its extension.
 */
#include "qz/interpreter/settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/paths.h"
#include "platform/win_error.h"
#include "qz/base/directories.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/path_names.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/program/path_aliases.h"
#include "qz/values/edit_picture.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

constexpr size_t kMaxSeparators = 3;
constexpr size_t kMaxOutputPlaceLength = 260;

constexpr std::string_view kUsualLibrary = "libreria.dll";

struct ActionSetting {
  std::string name;
  std::function<void(std::string_view)> apply{};
};

struct {
  RuntimeSettings settings;
  // These are removed even when no subsystem takes them.
  std::vector<ActionSetting> actions = {{"QZ_FIX_LOG"}, {"QZ_FIX"},  {"QZ_FIX_MPS"}, {"QZ_QSTL"},
                                        {"QZSKIN"},     {"QZUICON"}, {"QZCFONT"}};
  bool actionsAllowed = false;
  std::string libraryName{kUsualLibrary};
  std::optional<std::string> libraryFolder;
} state;

// Removing the variable makes its value count once: a later reading finds nothing unless the
// program sets it again.
std::optional<std::string> Take_Env(std::string_view name) {
  std::optional<std::string> value = Get_Env(name);
  if (value) Set_Env(name, std::nullopt);
  return value;
}

// The first characters go to the point and the separators, those after the first to the run-time's
// own separators.
void Apply_Number_Separators(std::string_view wanted) {
  wanted = wanted.substr(0, kMaxSeparators);
  // Overwrites only as many characters as were given. With ",.;" the first three picture
  // separators are replaced, and the first two secondary ones become ".;"; with "," alone the
  // secondary ones stay as they are.
  Set_Picture_Separators(std::string(Picture_Separators()).replace(0, wanted.size(), wanted));
  // The start is limited to the length, as substr throws when it begins beyond the end.
  const std::string_view thousands = wanted.substr(std::min<size_t>(1, wanted.size()));
  Set_Secondary_Separators(
      std::string(Secondary_Separators()).replace(0, thousands.size(), thousands));
}

void Read_Service_Settings(RuntimeSettings& settings) {
  // Zero, or a text without a number, leaves the limit as it was.
  if (const auto value = Take_Env("QZ_MX_MEM_ERR"); value && Setting_Integer(*value) != 0) {
    settings.maxErrorRecords = Setting_Integer(*value);
  }
  if (const auto value = Take_Env("QZ_ERROR_MUTE")) {
    // An "A" in either case, anywhere in the value, mutes the errors; another value turns muting
    // off.
    settings.muteTransferErrors = value->find_first_of("Aa") != std::string::npos;
  }
  if (const auto value = Get_Env("QZMTA")) settings.transferAgentOptions = *value;
  if (const auto value = Take_Env("QZ_RM_BALANCE"))
    settings.receivedMessageBalance = Setting_Integer(*value);
  if (const auto value = Get_Env("RZ_FASTREPORT"))
    settings.reportOutputPlace = value->substr(0, kMaxOutputPlaceLength);
  // Decided anew at each reading, so an absent variable allows export again. Only "NO", in any
  // case, forbids it.
  settings.exportAllowed = Upper_Copy(Get_Env("QZ_EXCEL").value_or("")) != "NO";
  if (Get_Env("QZ_SHOW_LOCAL_TIME")) settings.showLocalTime = true;
}

void Read_Display_Settings(RuntimeSettings& settings) {
  if (const auto value = Get_Env("QZ_NUM_SEPARATORS")) Apply_Number_Separators(*value);
  if (const auto value = Get_Env("QZ_TRANSPARENT1"))
    settings.firstTransparency = Setting_Integer(*value);
  if (const auto value = Get_Env("QZ_TRANSPARENT2"))
    settings.secondTransparency = Setting_Integer(*value);
  if (Get_Env("QZEDIT")) settings.editFlag = false;
  if (const auto value = Take_Env("QZ_HL_LAPSE_TIME")) {
    settings.highlightLapseTime = static_cast<int16_t>(Setting_Integer(*value));
  }
  if (const auto value = Take_Env("QZ_HL_FLASH_TIME"))
    settings.highlightFlashTime = Text_To_Double(*value);
  // Being present is enough, whatever the value. It also wins over QZFLASHCAMBIOS, which is then
  // neither read nor removed.
  if (Get_Env("QZ_NO_FLASH")) {
    settings.flashChanges = false;
  } else if (const auto value = Take_Env("QZFLASHCAMBIOS")) {
    settings.flashChanges = !value->starts_with('0');
  }
  if (const auto value = Get_Env("QZRCT_COLOR_RADIUS")) Set_Color_Radius(*value);
}

// An alias names the library's path; the library is a ".dll" whatever extension that path has.
std::string Library_Path(std::string_view name) {
  const std::optional<std::string> alias = Find_Path_Alias(name);
  return System_Path_File(alias ? Change_Extension(*alias, ".dll") : std::string(name));
}

std::string Folder_Of_Library(const std::string& library) {
  return library.substr(0, library.size() - Find_Extension(library).size());
}

std::optional<std::string> Find_Library_Folder(std::string_view name) {
  const std::string library = Library_Path(name);
  const std::string folder = Folder_Of_Library(library);
  if (Is_Directory(folder)) return folder;
  // No loading is tried here: a missing folder is what gets logged as a library that could not be
  // loaded.
  Log_Error_Value(Localized_Format({"Error: Libreria \"{}\" no se pudo cargar",
                                    "Error: Library \"{}\" could not be loaded"},
                                   Linux_Path(library)),
                  static_cast<uint16_t>(WinError::ModuleNotFound));
  return std::nullopt;
}

void Change_User_Library(const std::string& name) {
  if (name == state.libraryName) return;
  // Kept even if the search below fails. In that case a folder found earlier stays in use and the
  // images are not reloaded.
  state.libraryName = name;
  if (const std::optional<std::string> folder = Find_Library_Folder(name)) {
    // Set before the hook is called, so that a hook asking for the library gets the new folder.
    state.libraryFolder = folder;
    Call_If_Set(Window_Hooks().reloadImages);
  }
}

void Apply_Action_Settings() {
  if (const auto name = Take_Env("QZLIB")) Change_User_Library(*name);
  // A function called from this loop must not register a new name, because the insertion would
  // invalidate the iteration.
  for (const ActionSetting& setting : state.actions) {
    if (const auto value = Take_Env(setting.name)) Call_If_Set(setting.apply, *value);
  }
}

}  // namespace

RuntimeSettings& Runtime_Settings() { return state.settings; }

void Read_Env_Settings() {
  Read_Service_Settings(state.settings);
  Read_Display_Settings(state.settings);
  if (state.actionsAllowed) Apply_Action_Settings();
}

// Register before the deferred settings are applied: a value taken while its name has no function
// is lost. Registering a name again replaces its function.
void On_Env_Setting(std::string_view name, std::function<void(std::string_view value)> apply) {
  auto setting = std::ranges::find(state.actions, name, &ActionSetting::name);
  // Insertion can reallocate the list, so the iterator is taken anew from its answer.
  if (setting == state.actions.end()) setting = state.actions.insert(setting, {std::string(name)});
  setting->apply = std::move(apply);
}

// Call once the subsystems have registered their functions. It picks up the action variables that
// earlier readings left in the environment.
void Apply_Deferred_Settings() {
  state.actionsAllowed = true;
  Apply_Action_Settings();
}

void Set_Color_Radius(std::string_view text) {
  auto& radius = state.settings.colourRadius;
  for (size_t i = 0; i < radius.size(); ++i) {
    const std::string_view number = Trim(Get_Token(text, ',', static_cast<int>(i)));
    // An empty place keeps its radius: "5,,7" leaves the second one unchanged.
    if (!number.empty()) radius[i] = Setting_Integer(number);
  }
}

int Setting_Integer(std::string_view text) {
  text = Skip_Blanks(text);
  // from_chars accepts a minus sign but no plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  int number = 0;
  // Stops at the first character that is not a digit, and leaves the 0 in place when there is no
  // number or it does not fit an int: "+12px" gives 12, "px" gives 0 and "99999999999" gives 0.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::optional<std::string> Load_User_Library() {
  // Only a success is remembered, so while the folder is missing each call searches, and logs,
  // again.
  if (!state.libraryFolder) state.libraryFolder = Find_Library_Folder(state.libraryName);
  return state.libraryFolder;
}

// Asks without logging and without remembering the folder.
bool Has_User_Library() {
  return state.libraryFolder || Is_Directory(Folder_Of_Library(Library_Path(state.libraryName)));
}

// A program that runs next in this process starts from the usual library, as a new process does.
void Free_User_Library() {
  state.libraryFolder.reset();
  state.libraryName = kUsualLibrary;
}

}  // namespace kiv

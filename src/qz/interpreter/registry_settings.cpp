/*
 * Keeps window placements, Bloque settings and program texts in the registry. Names become keys
 * either below the application's own branch or below a root that the name itself gives. For texts,
 * Registry_Name_Kind first tells from the written form which kind a name is, and Path_Of then
 * turns name and kind into the key and value that saving, loading and deleting share.
 */
#include "qz/interpreter/registry_settings.h"

#include <fmt/format.h>

#include "platform/code_page.h"
#include "platform/settings_store.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr std::string_view kRootPath = "Software\\Corvane\\";
constexpr std::string_view kPlacementValue = "WindowPlaceInfo";
constexpr std::string_view kPlainValuesKey = "_values_";
constexpr size_t kShortestPlacement = 2;
// In bytes, without the mark and the closing zero, so a stored text takes up to 2049.
constexpr size_t kLongestText = 2047;
constexpr char kTextMark = 'S';

constexpr std::string_view kOtherRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                            "HKEY_CURRENT_CONFIG"};

// Without a value the program's base name is used. Changing it moves every application key, so
// settings saved under the former name are no longer found.
std::optional<std::string> replacedName;

struct ValuePath {
  std::string key;
  std::string value;
};

std::string Application_Key(std::string_view subPath) {
  return settings::User_Key(fmt::format("{}{}\\{}", kRootPath, Application_Name(), subPath));
}

// An empty or unknown root stands for the user's.
std::string Rooted_Key(std::string_view name) {
  const size_t slash = name.find('\\');
  // A name without a backslash is all root and leaves nothing for the rest. HKEY_CURRENT_USER
  // needs no place in the list: "HKEY_CURRENT_USER\Software\X" falls through to the user's key for
  // "Software\X".
  const std::string_view rest = slash == std::string_view::npos ? "" : name.substr(slash + 1);
  for (std::string_view root : kOtherRoots) {
    if (Equal_Ignoring_Case(name.substr(0, slash), root)) return fmt::format("{}\\{}", root, rest);
  }
  return settings::User_Key(rest);
}

// "A\B\c" gives the key "A\B" and the value "c"; a name without a backslash is all value and has
// an empty key.
ValuePath Split_Last_Part(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::string_view Without_Final_Backslashes(std::string_view name) {
  // For a name of nothing but backslashes the search gives npos, and adding 1 wraps it to 0, so
  // the result is empty.
  return name.substr(0, name.find_last_not_of('\\') + 1);
}

ValuePath Path_Of(std::string_view name, RegistryName type) {
  const ValuePath parts = Split_Last_Part(name);
  switch (type) {
    case RegistryName::ApplicationKey: return {Application_Key(name), ""};
    case RegistryName::ApplicationValue: return {Application_Key(parts.key), parts.value};
    case RegistryName::RootedKey: return {Rooted_Key(name), ""};
    case RegistryName::RootedValue: return {Rooted_Key(parts.key), parts.value};
    // A plain name is not split: backslashes in it stay part of the value's name, and all such
    // values share one key.
    default: return {Application_Key(kPlainValuesKey), std::string(name)};
  }
}

// An empty name must not take the application's whole key, or a whole root, with it.
bool Names_A_Subkey(std::string_view name, RegistryName type) {
  // The backslashes go first so that "HKEY_USERS\" counts as a bare root and is refused, while
  // "HKEY_USERS\Temp" passes.
  name = Without_Final_Backslashes(name);
  return type == RegistryName::RootedKey ? name.find('\\') != std::string_view::npos
                                         : !name.empty();
}

std::string_view Value_Name_Of(BloqueSetting kind) {
  switch (kind) {
    case BloqueSetting::Base: return "Base";
    case BloqueSetting::Select: return "Select";
    case BloqueSetting::Print: return "Print";
    default: return "CompExpBloq";
  }
}

RuntimeError Outcome_Of_Change(bool done) {
  return done ? RuntimeError::None : RuntimeError::SettingNotWritten;
}

RuntimeError Write_Value(const ValuePath& path, settings::Type type, std::string_view data) {
  return Outcome_Of_Change(settings::Write(path.key, {path.value, type, std::string(data)}));
}

std::optional<std::string> Read_Value(std::string_view key, std::string_view name) {
  auto value = settings::Read(key, name);
  return value ? std::optional(std::move(value->data)) : std::nullopt;
}

}  // namespace

const std::string& Application_Name() { return replacedName ? *replacedName : Program_Base_Name(); }

void Set_Application_Name(std::string_view name) { replacedName = name; }

RuntimeError Registry_Write_Placement(std::string_view name, std::string_view record) {
  return Write_Value({Application_Key(name), std::string(kPlacementValue)}, settings::Type::Binary,
                     record);
}

std::optional<std::string> Registry_Read_Placement(std::string_view name) {
  const std::string key = name.starts_with('_')
                              ? settings::User_Key(fmt::format("{}{}", kRootPath, name))
                              : Application_Key(name);
  auto record = Read_Value(key, kPlacementValue);
  // A record of fewer than two bytes is treated as if none had been stored.
  return record && record->size() >= kShortestPlacement ? record : std::nullopt;
}

RuntimeError Registry_Write_Bloque_Setting(std::string_view name, std::string_view data,
                                           BloqueSetting kind) {
  // The outline is stored as bytes under the default name of Value_Name_Of; the other kinds are
  // text.
  const auto type = kind == BloqueSetting::Outline ? settings::Type::Binary : settings::Type::Text;
  return Write_Value({Application_Key(name), std::string(Value_Name_Of(kind))}, type, data);
}

std::optional<std::string> Registry_Read_Bloque_Setting(std::string_view name, BloqueSetting kind) {
  return Read_Value(Application_Key(name), Value_Name_Of(kind));
}

RuntimeError Save_Registry_Text(std::string_view name, std::string_view text, RegistryName type) {
  // "abc" is stored as five bytes: the mark, the three letters and a zero. Longer texts are cut
  // without an error.
  const std::string marked = kTextMark + std::string(text.substr(0, kLongestText)) + '\0';
  return Write_Value(Path_Of(name, type), settings::Type::Binary, marked);
}

std::string Load_Registry_Text(std::string_view name, RegistryName type) {
  const ValuePath path = Path_Of(name, type);
  // A missing value and a stored empty text both come back as an empty string.
  std::string text = Read_Value(path.key, path.value).value_or("");
  if (text.starts_with(kTextMark)) text.erase(0, 1);
  if (text.ends_with('\0')) text.pop_back();
  return text;
}

RuntimeError Registry_Delete_Value(std::string_view name, RegistryName type) {
  const ValuePath path = Path_Of(name, type);
  // The two key kinds remove a whole tree, the others a single value.
  if (type != RegistryName::ApplicationKey && type != RegistryName::RootedKey) {
    return Outcome_Of_Change(settings::Delete_Value(path.key, path.value));
  }
  // The name is tested before anything is deleted, and a refusal gives the same error as a
  // deletion that failed.
  return Outcome_Of_Change(Names_A_Subkey(name, type) && settings::Delete_Tree(path.key));
}

// A leading "%" means rooted, a leading backslash the application's branch, and a final backslash
// a key instead of a value. "%HKEY_USERS\A\" becomes the rooted key "HKEY_USERS\A", "\A\b" the
// application value "A\b", and "A\b" stays a plain value.
NamedRegistryText Registry_Name_Kind(std::string_view written) {
  const bool rooted = written.starts_with('%');
  if (!rooted && !written.starts_with('\\')) return {written, RegistryName::PlainValue};
  written.remove_prefix(1);
  // Tested after the first character is gone, so a lone backslash is an application value with an
  // empty name and not a key.
  if (!written.ends_with('\\')) {
    return {written, rooted ? RegistryName::RootedValue : RegistryName::ApplicationValue};
  }
  written.remove_suffix(1);
  return {written, rooted ? RegistryName::RootedKey : RegistryName::ApplicationKey};
}

}  // namespace kiv

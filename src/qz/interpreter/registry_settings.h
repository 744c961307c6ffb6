// What an application keeps in the user's settings store: where its windows were, the layouts of
// its record blocks, and the texts that the program itself registers. Nothing here raises an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// The application's key is named for the program file, until an instance name replaces that.
const std::string& Application_Name();
void Set_Application_Name(std::string_view name);

// A name that begins with "_" is written under the application's key, but read from beside it.
RuntimeError Registry_Write_Placement(std::string_view name, std::string_view record);
std::optional<std::string> Registry_Read_Placement(std::string_view name);

enum class BloqueSetting { Outline = 0, Base = 1, Select = 2, Print = 3 };

RuntimeError Registry_Write_Bloque_Setting(std::string_view name, std::string_view data,
                                           BloqueSetting kind);
std::optional<std::string> Registry_Read_Bloque_Setting(std::string_view name, BloqueSetting kind);

// What the name of a registered text stands for.
enum class RegistryName {
  PlainValue = 0,        // a value of the application's key "_values_"
  ApplicationKey = 1,    // the default value of a key under the application's
  ApplicationValue = 2,  // "key\value" under the application's key
  RootedKey = 3,         // the default value of "root\key"
  RootedValue = 4,       // "root\key\value"
};

RuntimeError Save_Registry_Text(std::string_view name, std::string_view text, RegistryName type);
// Empty when there is no such value.
std::string Load_Registry_Text(std::string_view name, RegistryName type);
// Deletes the value; for the two kinds of key, the key with all that is under it.
RuntimeError Registry_Delete_Value(std::string_view name, RegistryName type);

// A name as programs write it: "\" leads into the application's key and "%" to another root, and a
// final "\" makes it the key itself. The answer's name is without those marks.
struct NamedRegistryText {
  std::string_view name;
  RegistryName type;
};
NamedRegistryText Registry_Name_Kind(std::string_view written);

}  // namespace kiv

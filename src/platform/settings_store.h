// The user's settings: a tree of keys with typed values, as programs know it from the registry.
//
// One SQLite file, shared by all the programs of the system. Every call reads it anew and is
// atomic across processes and threads. Names are Windows-1252 and match without regard to case.
// A key is its whole path with backslashes, root first: "HKEY_CURRENT_USER\Software\Corvane".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::settings {

inline constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";

enum class Type : uint32_t { None = 0, Text = 1, ExpandableText = 2, Binary = 3, Number = 4 };

struct Value {
  // Empty for the key's default value.
  std::string name;
  Type type = Type::Text;
  std::string data;

  bool operator==(const Value&) const = default;
};

// `path` under the current user's root.
std::string User_Key(std::string_view path);

// These make the key and its parents when they are missing. False when the store is unwritable.
bool Create_Key(std::string_view key);
bool Write(std::string_view key, const Value& value);

bool Key_Exists(std::string_view key);
std::optional<Value> Read(std::string_view key, std::string_view name);

// In the order of their creation.
std::vector<Value> Values(std::string_view key);
std::vector<std::string> Subkeys(std::string_view key);

// False when there was none, or the store is unwritable.
bool Delete_Value(std::string_view key, std::string_view name);
bool Delete_Tree(std::string_view key);

fs::path Store_Path();

}  // namespace kiv::settings

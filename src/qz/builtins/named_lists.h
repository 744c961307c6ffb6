// The program's collections by name, in which case counts, and the one that each iteration handle
// walks. Interpreter thread only, except where said.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/builtins/collections.h"

namespace kiv {

// Null when there is none. Good until the list is deleted.
C_List* Find_List(std::string_view name);
// One that exists keeps its kind.
C_List& Find_Or_Create_List(std::string_view name, ListKind kind);

// Both answer whether the list existed.
bool Reset_List(std::string_view name);
bool Delete_List(std::string_view name);
void Destroy_All_Lists();

bool List_Contains(std::string_view name, std::string_view bytes);

// The first 200 bytes of a map's value. Any thread may call.
std::optional<std::string> List_Get_Value(std::string_view name, std::string_view key);

// The handle leaves the list that it walked before. False when this one is missing or empty.
bool Start_Iteration(IterationHandle handle, std::string_view name, IterationOrder order);

struct WalkedList {
  std::string_view name;
  C_List* list = nullptr;  // null for a handle that walks none
};

WalkedList List_Of_Iteration(IterationHandle handle);

}  // namespace kiv

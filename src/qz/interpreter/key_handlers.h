// Procedures bound to keys, object events and menus. Interpreter thread only.
#pragma once

#include <cstdint>
#include <span>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/control_code.h"

namespace kiv {

struct KeyEntry;
struct ObjectDef;

// Answers of the key searches. Below kKeyNotFound is the complement of a menu command to run.
inline constexpr int kKeyNotFound = -1;
inline constexpr int kKeyTaken = 0;
inline constexpr int kKeyRetried = 1;  // its procedure ended with REINTENTAR

// The program-wide code of EN_CASO_DE_RECIBIR_MENSAJE.
inline constexpr uint16_t kMessageReceivedCode = 4;

int Run_Key_Table(uint16_t key, std::span<const KeyEntry> table);
int Run_Global_Key(uint16_t code);

// Adds or replaces the program-wide handler of the code, enabled.
void Add_Global_Handler(uint16_t code, CodeEntry handler);
// False when the code has none.
bool Enable_Global_Handler(uint16_t code, bool enabled);
void Free_Key_Handlers();

// `object` is a menu, or an object that has one. ControlCode::NotHandled when nothing ran.
ControlCode Run_Menu_Item(const ObjectDef& object, uint16_t command);  // the entry's members
ControlCode Run_Menu_Entry(const ObjectDef& object, size_t position);  // the same, from 1
// The entry's own procedure, or the menu's. Answers Retry or None when one ran.
ControlCode Run_Menu_Command(const ObjectDef& object, uint16_t command);

}  // namespace kiv

// The display effects that are running. Plain controls reach them through Effect_Hooks().
// GUI thread only.
#pragma once

#include <optional>

#include "kiv/effects/effect_entry.h"
#include "kiv/forms/effect_hooks.h"
#include "qz/interpreter/statement.h"

namespace kiv {

StatementResult Efecto_Statement(Statement& statement);

// The condition among an item's effects; absent when they have none.
CodeRef Find_Efecto_Attribute(const CodeRef& effects);
// True for an absent one.
bool Eval_Efecto_Condition(const CodeRef& condition);

// NothingToDo: it runs as it is already, or it is not to play now.
enum class EffectScheduling { Scheduled = 0, NothingToDo = 5 };

// Starts an item's effects at the site, or updates those that run there. Runs program code.
EffectScheduling Efecto_Schedule(const CodeRef& effects, const EffectSite& site, EffectStart start);

// Advances every effect whose time has come. Runs program code.
void Efecto_Process_Due();

size_t Efecto_Count();
bool Efecto_Active_For_Window(WindowHandle window);

// The next pass ends them, unless their value expression starts them again.
void Efecto_Restart_Window(WindowHandle window);
void Efecto_Restart_Window(WindowHandle window, int32_t segment, int32_t row);

// At once, and without a message.
void Efecto_Remove_Window(WindowHandle window);
void Efecto_Remove_Cell(FileNumber file, WindowHandle window);

// The effects of that record that saved values take their next step; Reload saves the values anew.
void Efecto_Reload_Cell(int32_t row, FileNumber file, WindowHandle window);
void Efecto_Step_Cell(int32_t row, FileNumber file, WindowHandle window);
// Gives the program's variables the saved values. The stop condition is no longer asked.
void Efecto_Restore_Persistents(EfectoEntry& entry);

// While suspended no effect advances. Answers the previous state.
bool Efecto_Suspend(bool suspended);
// A grid is being refreshed, which also suspends the effects.
void Set_Refreshing(bool refreshing);
bool Is_Refreshing();

}  // namespace kiv

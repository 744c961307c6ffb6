// What controls and the rest of the run-time do to running effects.
#include "kiv/effects/effects.h"

#include "kiv/effects/engine.h"
#include "kiv/effects/install.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

void Restart(EfectoEntry& entry) {
  entry.ended = true;
  Request_Effect_End(entry);
}

EffectList::Entries Value_Effects_Of(int32_t row, FileNumber file, WindowHandle window) {
  EffectList::Entries entries = Running_Effects().OfRow(window, row);
  std::erase_if(entries, [file](const EfectoEntryPtr& entry) {
    return entry->site.file != file || !entry->persistentList;
  });
  return entries;
}

void Attach_Targets(const DisplayBinding& binding) {
  for (const EfectoEntryPtr& entry : Running_Effects().OfLabel(binding.label)) {
    for (EfectoTarget& target : entry->targets) {
      if (target.label != binding.label || target.part >= binding.part) continue;
      target = {binding.label, binding.window, binding.part};
    }
  }
}

void Detach_Targets(const DisplayBinding& binding) {
  for (const EfectoEntryPtr& entry : Running_Effects().OfLabel(binding.label)) {
    for (EfectoTarget& target : entry->targets) {
      if (target.label != binding.label || target.window != binding.window) continue;
      target = {.label = binding.label};
    }
  }
}

void Resolve_Colours_Again() {
  for (const EfectoEntryPtr& entry : Running_Effects().All()) {
    for (EfectoStep& step : entry->steps) {
      if (!step.colourList) continue;
      CodeCursor list(step.colourList);
      step.ResolveColours(list);
    }
  }
}

std::optional<bool> Attribute_Condition_Holds(const CodeRef& effects) {
  const CodeRef condition = Find_Efecto_Attribute(effects);
  return condition ? std::optional(Eval_Efecto_Condition(condition)) : std::nullopt;
}

}  // namespace

size_t Efecto_Count() { return Running_Effects().Size(); }

bool Efecto_Active_For_Window(WindowHandle window) {
  return !Running_Effects().OfWindow(window).empty();
}

void Efecto_Restart_Window(WindowHandle window) {
  for (const EfectoEntryPtr& entry : Running_Effects().OfWindow(window)) Restart(*entry);
}

void Efecto_Restart_Window(WindowHandle window, int32_t segment, int32_t row) {
  for (const EfectoEntryPtr& entry : Running_Effects().OfRow(window, row)) {
    if (entry->site.segment == segment) Restart(*entry);
  }
}

void Efecto_Remove_Window(WindowHandle window) {
  const EffectList::Entries entries = Running_Effects().OfWindow(window);
  for (const EfectoEntryPtr& entry : entries) Running_Effects().Remove(*entry);
  if (!entries.empty()) Remove_Queued_Messages(window, VWM_EFECTO_STEP);
}

void Efecto_Remove_Cell(FileNumber file, WindowHandle window) {
  for (const EfectoEntryPtr& entry : Running_Effects().OfWindow(window)) {
    if (entry->site.file == file) Running_Effects().Remove(*entry);
  }
}

void Efecto_Reload_Cell(int32_t row, FileNumber file, WindowHandle window) {
  for (const EfectoEntryPtr& entry : Value_Effects_Of(row, file, window)) {
    entry->persistentValues = Persistents_To_Buffer(entry->persistentList);
    if (entry->stopCondition) Running_Effects().SetNextCheck(*entry, {});
    Advance_Image_Or_Value(entry);
  }
}

void Efecto_Step_Cell(int32_t row, FileNumber file, WindowHandle window) {
  for (const EfectoEntryPtr& entry : Value_Effects_Of(row, file, window)) {
    Advance_Image_Or_Value(entry);
  }
}

void Efecto_Restore_Persistents(EfectoEntry& entry) {
  if (!entry.persistentList) return;
  Restore_Persistents_From(entry.persistentList, entry.persistentValues);
  Running_Effects().SetNextCheck(entry, kEffectNever);
}

void Install_Effects() {
  Register_Statements({{Opcode::Effect, "EFECTO", Efecto_Statement}});
  Window_Hooks().processDueEffects = Efecto_Process_Due;
  On_Display_Bound(Attach_Targets);
  On_Display_Unbound(Detach_Targets);
  On_Shutdown(ShutdownStep::AfterClosingPhases, [] { Running_Effects() = {}; });

  EffectHooks& hooks = Effect_Hooks();
  hooks.conditionHolds = Attribute_Condition_Holds;
  hooks.activeForWindow = Efecto_Active_For_Window;
  hooks.schedule = [](const CodeRef& effects, WindowHandle window, EffectStart start) {
    Efecto_Schedule(effects, {.window = window}, start);
  };
  hooks.restartWindow = [](WindowHandle window) { Efecto_Restart_Window(window); };
  hooks.removeWindow = Efecto_Remove_Window;
  hooks.schemeChanged = Resolve_Colours_Again;

  hooks.scheduleCell = [](const CodeRef& effects, WindowHandle window, const EffectCell& cell,
                          EffectStart start) {
    const EffectSite site{.window = window,
                          .segment = cell.column,
                          .row = static_cast<int32_t>(cell.row),
                          .file = cell.file,
                          .view = cell.view};
    return Efecto_Schedule(effects, site, start) == EffectScheduling::Scheduled;
  };
  hooks.restartCell = [](WindowHandle window, const EffectCell& cell) {
    Efecto_Restart_Window(window, cell.column, static_cast<int32_t>(cell.row));
  };
  hooks.removeFile = [](WindowHandle window, FileNumber file) { Efecto_Remove_Cell(file, window); };
  hooks.reloadRecord = [](WindowHandle window, FileNumber file, uint32_t record) {
    Efecto_Reload_Cell(static_cast<int32_t>(record), file, window);
  };
  hooks.stepRecord = [](WindowHandle window, FileNumber file, uint32_t record) {
    Efecto_Step_Cell(static_cast<int32_t>(record), file, window);
  };
  hooks.suspend = Efecto_Suspend;
  hooks.setRefreshing = Set_Refreshing;
}

}  // namespace kiv

#include "db/triggers.h"

#include "db/file_table.h"
#include "db/record_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr int kMostNestedTriggers = 4;

std::string_view Name_Of(TriggerTime when) {
  switch (when) {
    case TriggerTime::Before: return "ANTES";
    case TriggerTime::After: return "DESPUES";
    case TriggerTime::AtStart: return "ALINICIO";
    case TriggerTime::AtEnd: return "ALFINAL";
  }
  return "";
}

std::string_view Name_Of(TriggerOperation operation) {
  switch (operation) {
    case TriggerOperation::Delete: return "_BORRAR";
    case TriggerOperation::Write: return "_ESCRIBIR";
    case TriggerOperation::Rewrite: return "_REESCRIBIR";
    default: return "";
  }
}

}  // namespace

bool Run_File_Trigger(FileNumber file, ViewNumber view, TriggerTime when,
                      TriggerOperation operation, int* nesting) {
  if (Records_Are_Closing_Down()) return false;
  if (!Program_Header().hasTriggers) return true;
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr || !target.file->Def().triggers) return false;

  for (const TriggerDef& trigger : *target.file->Def().triggers) {
    if (trigger.when != when || trigger.operation != operation) continue;
    const std::string_view name = target.file->Name();
    Trace(LogDetailFlags::Procedures, "INICIO-PROCEDIMIENTO {}{} {}", Name_Of(when),
          Name_Of(operation), name.empty() ? "INDEFINIDO" : name);
    if (!Record_Hooks().runTrigger || (nesting != nullptr && *nesting >= kMostNestedTriggers))
      return false;
    if (nesting != nullptr) ++*nesting;
    Record_Hooks().runTrigger(trigger.code);
    if (nesting != nullptr) --*nesting;
  }
  return true;
}

}  // namespace kiv

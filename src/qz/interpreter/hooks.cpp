/*
 * Holds one shared set of hooks and hands out references, so what a subsystem assigns is what
 * callers later find.
 */
#include "qz/interpreter/hooks.h"

namespace kiv {
namespace {

struct {
  WindowHooks windows;
  ReportHooks reports;
  NetworkHooks network;
  ProcessHooks processes;
} hooks;

}  // namespace

WindowHooks& Window_Hooks() { return hooks.windows; }
ReportHooks& Report_Hooks() { return hooks.reports; }
NetworkHooks& Network_Hooks() { return hooks.network; }
ProcessHooks& Process_Hooks() { return hooks.processes; }

}  // namespace kiv

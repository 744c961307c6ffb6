/*
 * Holds the program's single hook table; while programIsEnding is unset, nothing counts as closing
 * down.
 */
#include "db/record_hooks.h"

namespace kiv {

RecordHooks& Record_Hooks() {
  static RecordHooks hooks;
  return hooks;
}

bool Records_Are_Closing_Down() {
  return Record_Hooks().programIsEnding && Record_Hooks().programIsEnding();
}

}  // namespace kiv

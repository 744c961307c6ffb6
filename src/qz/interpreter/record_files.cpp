/*
 * Connects the record files to the interpreter: statements are registered, and hooks let file code
 * run triggers, build group keys and select records through program expressions. Keyed files are
 * also committed before message boxes and at shut-down, where Commit_Before_Waiting turns writes
 * that were lost into a runtime error.
 */
#include "qz/interpreter/record_files.h"

#include "db/file_table.h"
#include "db/groups/file_group.h"
#include "db/groups/work_file.h"
#include "db/isam/commit.h"
#include "db/keyed/layout.h"
#include "db/keyed/switches.h"
#include "db/record_hooks.h"
#include "qz/base/log_hooks.h"
#include "qz/base/message_box.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/run.h"

namespace kiv {
namespace {

RuntimeError Build_Group_Key(const FileGroup& group, std::string& value) {
  CodeCursor operands(group.def.expression);
  const Evaluated<KeyValue> key = Build_Key_Value(operands, group.def.keyFile, group.def.key, true);
  // Only the used part of the key is passed on: 12 bytes if the length is 12, however many the
  // buffer holds. It is set even when an error is returned.
  value = key.value.bytes.substr(0, key.value.length);
  return key.error;
}

}  // namespace

void Install_Record_Files() {
  Install_File_Statements();
  Install_Record_Statements();
  Install_Record_Loops();

  Connect_File_Table_To_Log();
  RecordHooks& hooks = Record_Hooks();
  hooks.programIsEnding = Is_Finishing;
  hooks.runTrigger = [](const CodeRef& code) { Run_Code(code); };
  hooks.buildGroupKey = Build_Group_Key;
  hooks.groupSelectsRecord = [](const FileGroup& group) {
    // Exactly 1 selects the record; other non-zero results do not.
    return Eval_Expr_Int(group.def.expression) == 1;
  };
  Set_Rebuild_Hook(Storage_Open_Error_Hook);
  Add_Before_Box_Listener([] { Commit_Keyed_Files(); });
  // Files that no phase has closed are closed later, when nothing can be reported any more.
  On_Shutdown(ShutdownStep::AfterClosingPhases, Commit_Before_Waiting);
  On_Startup(StartupStep::Configured, Sweep_Abandoned_Work_Folders);
}

// The error names the file whose writes were lost, and why, whichever file was used last.
void Commit_Before_Waiting() {
  Commit_Keyed_Files();
  const std::optional<CommitFailure> lost = Take_Commit_Failure();
  if (!lost) return;
  for (const std::unique_ptr<RecordFile>& file : Declared_Files()) {
    if (file->Kind() != StorageKind::Keyed || !file->IsOpen() || file->GetStorage() == nullptr ||
        Pair_Named(file->Name()).data != lost->dataFile)
      continue;
    // Called for its effect and not its result: it makes this the file used last, which the error
    // names.
    Get_File(file->Number());
    file->GetStorage()->NoteLastError(lost->engineCode);
    break;
  }
  // Raised even when no open file matches the lost one, so the loss is still reported.
  Raise_Runtime_Error(RuntimeError::ReadWriteFailed);
}

}  // namespace kiv

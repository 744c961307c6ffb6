// The process-wide settings of keyed files.
#pragma once

#include <functional>

namespace kiv {

// Init_File_Table and Free_File_Tables call these.
void Keyed_Engine_Start();
void Keyed_Engine_Stop();

// While it is on, a failed open or write leaves nothing in the error log: the program will handle
// it.
void Set_Quiet_Open(bool on);

// Called before a damaged file is rebuilt.
void Set_Rebuild_Hook(std::function<void()> hook);

// An open compares the stored fields with the declared ones, and neither creates nor repairs.
// Application start-up turns it on for QZCTREE.
void Set_Structure_Check(bool on);

// With the structure check, for finding out which file an unknown pair is: it is silent and allows
// a few differences. The open of a pair that stores no fields fails, and turns this off.
void Set_Identification(bool on);

struct KeyedSwitches {
  bool traceEngine = false;  // QZ_LOG_CTREE
  bool quiet = false;
  bool checkStructure = false;
  bool identifying = false;
  bool sawLockConflict = false;  // somebody else uses the files, so none is repaired any more
  std::function<void()> rebuildHook;
};

KeyedSwitches& Keyed_Switches();

}  // namespace kiv

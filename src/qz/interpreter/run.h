// Running program code. Runs nest, and the code can do anything: pin what you use across these
// calls and check it afterwards. Interpreter thread only.
#pragma once

#include <cstdint>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/control_code.h"
#include "qz/interpreter/errors.h"

namespace kiv {

// Whether "FIN-PROCEDIMIENTO" is traced when the code ends.
enum class EndTrace : bool { Off, On };

// These run over the locals of the procedure that is running, if any, and answer the control code
// that ended the run. Absent code runs nothing.
ControlCode Run_Code(const CodeRef& code, EndTrace trace = EndTrace::On);
ControlCode Run_Event_Code(const CodeEntry& entry, EndTrace trace = EndTrace::On);

ControlCode Run_Procedure_By_Number(ObjectId procedure);

// Runs the top frame until its run ends.
ControlCode Run_Statements();

// Runs the inline block at the cursor, if there is one, and passes it.
RuntimeError Run_Inline_Code(CodeCursor& code);

// Makes the running procedure go on at this offset of its code.
void Set_Frame_Pc(uint16_t offset);

// The code of the running procedure; absent when none runs.
CodeRef Current_Code();

// Received messages and timers may run their procedures at once: while the timer ticks outside any
// procedure, or after the program switched dispatching on.
bool Dispatch_Is_Allowed();
void Set_Dispatch_Switch(bool on);

// Sets the timer's part of that permission for as long as it lives.
class DispatchPermission {
 public:
  explicit DispatchPermission(bool allowed);
  ~DispatchPermission();
  DispatchPermission(const DispatchPermission&) = delete;
  DispatchPermission& operator=(const DispatchPermission&) = delete;

 private:
  bool previous_;
};

// The action of the error that cut the last inline block short.
ErrorAction Inline_Code_Action();

}  // namespace kiv

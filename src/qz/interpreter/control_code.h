// How a run of procedures, or a phase, ends.
#pragma once

#include <cstdint>

namespace kiv {

enum class ControlCode : uint16_t {
  None = 0,
  GoOn = 1,        // phases: the object agrees, so its children follow
  NextRecord = 3,  // SIGUIENTE_REGISTRO
  Unable = 4,      // phases: no bound file, or an empty one
  Close = 5,       // phases: the object is to be closed
  NextObject = 7,  // SIGUIENTE_OBJETO
  Finish = 8,      // the program is finishing; the only code that ends the enclosing runs too
  Retry = 9,       // REINTENTAR
  RetryWithValue = 11,
  NotHandled = 12,  // phases and menus: nothing ran
  ProceedWithValue = 13,
  RetryWithInitialValue = 14,
  Suspended = 9998,  // the run waits for a resource; never the answer of a run
  EndOfRun = 9999,   // never the answer of a run
};

// Ends the innermost run with this code once the running statement is over.
void Set_Control_Word(ControlCode code);
ControlCode Control_Word();

}  // namespace kiv

// The statements that need nothing but the interpreter and the record files.
#pragma once

namespace kiv {

// All the families below.
void Install_Core_Statements();

void Install_Arithmetic_Statements();
void Install_Logic_Statements();
void Install_Flow_Statements();
void Install_Array_Statements();
void Install_Occurrence_Statements();
void Install_Event_Statements();
void Install_System_Statements();
void Install_Marking_Statements();

}  // namespace kiv

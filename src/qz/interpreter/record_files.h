// Joins the record files to the interpreter.
#pragma once

#include "qz/interpreter/statement_table.h"

namespace kiv {

// Registers the file and record statements, lets groups and triggers run program code, and has
// keyed files committed before any box is shown.
void Install_Record_Files();

// Commit_Keyed_Files for the interpreter's thread, when it is about to go idle or wait. Writes that
// were lost, now or by an earlier commit, are raised as error 517.
void Commit_Before_Waiting();

void Install_File_Statements();
void Install_Record_Statements();
void Install_Record_Loops();

}  // namespace kiv

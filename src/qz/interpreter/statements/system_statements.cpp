// The log, comments, pauses, sounds, other programs, the clock and persistent variables.
#include <algorithm>
#include <cmath>

#include "qz/base/clock.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/error_log_file.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/program/object_attr.h"
#include "qz/values/dates.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

constexpr std::string_view kProgramLogTag = "QZN";
constexpr double kMicrosPerSecond = 1e6;

// Written without asking which log details are wanted, unlike the traces of the other statements
// here.
StatementResult Statement_LOG(Statement& statement) {
  const std::string text = statement.Display();
  Log_Force_Line(text, kProgramLogTag);
  Log_Error_Record(text);
  return kGoOn;
}

// Reads an optional row and, after it, an optional column. Either one left out or given as 0 keeps
// its present value. The words are taken as signed, so 0xFFFF reaches Resolve_Row as -1.
void Read_Line_Place(Statement& statement, ScreenPlace& place) {
  if (!statement.CodeFlag()) return;
  const auto row = static_cast<int16_t>(statement.CodeWord());
  const auto column = static_cast<int16_t>(statement.CodeFlag() ? statement.CodeWord() : 0);
  if (row != 0) place.row = Resolve_Row(row);
  if (column != 0) place.column = Resolve_Column(column);
}

// Has two forms: with a text it shows or records it, and without one it sets the place of the
// error line or the comment line. The first flag picks between the two in both forms.
StatementResult Statement_COMENTARIO(Statement& statement) {
  const bool toLog = statement.CodeFlag();
  const std::optional<std::string> text = statement.FlaggedDisplay();
  if (!text) {
    Read_Line_Place(statement, toLog ? Message_Lines().error : Message_Lines().comment);
    return kGoOn;
  }
  if (Log_Wants(LogDetailFlags::Details))
    Log_Append({LogItem::Bracketed(":"), LogItem::Bracketed(*text)});
  if (toLog) {
    Log_Error_Record(*text);
  } else {
    Show_Tip_Text(*text);
  }
  return kGoOn;
}

StatementResult Statement_PAUSA(Statement& statement) {
  const double asked = statement.Real();
  // Zero, negative and NaN pauses become 0, as none of them is greater than 0. The upper limit
  // keeps the conversion to 32 bits below within range.
  const double pause = asked > 0 ? std::min<double>(asked, UINT32_MAX) : 0;
  const auto seconds = static_cast<uint32_t>(pause);
  // A pause of 2.75 gives 2 seconds and 750000 microseconds.
  const auto micros = static_cast<uint32_t>((pause - seconds) * kMicrosPerSecond);
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Bracketed("segundos= "), LogItem::Integer(seconds),
                LogItem::Bracketed("microsegundos= "), LogItem::Integer(micros)});
  }
  // Done before the sleep, so that pending changes do not stay uncommitted for its whole length.
  // It is done for a pause of 0 too.
  Commit_Before_Waiting();
  Sleep_Seconds_Micros(seconds, micros);
  return kGoOn;
}

// Plays a sound file when the code names one, else a tone given by frequency and duration. Only
// the file form can raise an error; a missing tone hook is passed over.
StatementResult Statement_SONIDO(Statement& statement) {
  const WindowHooks& windows = Window_Hooks();
  if (const std::optional<std::string> file = statement.FlaggedText()) {
    const RuntimeError error =
        windows.playSound ? windows.playSound(*file) : RuntimeError::SoundNotPlayed;
    if (error == RuntimeError::None) return kGoOn;
    // The error's text keeps the name without copying it.
    static std::string named;
    // Assigned apart from the declaration, since a static's initializer runs only once and would
    // keep the first name. The pointer given next stays good after the return, until another sound
    // fails.
    named = *file;
    Set_Error_Item_Name(named.c_str());
    return Raise_Runtime_Error(error);
  }
  const int frequency = statement.Short();
  const int duration = statement.Short();
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Bracketed("FRECUENCIA = "), LogItem::Integer(frequency),
                LogItem::Bracketed("ESPERA = "), LogItem::Integer(duration)});
  }
  Call_If_Set(windows.beepTone, frequency, duration);
  return kGoOn;
}

// Commits before the other program is started, so it does not run while this one holds uncommitted
// changes. A missing hook counts as a program that did not start, and the failure goes to the
// statement's branch.
StatementResult Statement_SISTEMA(Statement& statement) {
  const std::string command = statement.Text();
  const uint8_t window = statement.CodeByte();
  Commit_Before_Waiting();
  const auto& runProgram = Process_Hooks().runProgram;
  const bool started = runProgram && runProgram(command, window);
  return Finish_With_Branch(statement,
                            started ? RuntimeError::None : RuntimeError::ProgramNotStarted);
}

// FECHA and HORA.
StatementResult Statement_Set_Clock(Statement& statement) {
  // Both opcodes come here; this choice settles the type that the operand is converted to, the
  // clock call and nothing else.
  const bool setsDate = statement.Op() == Opcode::SetDate;
  const Evaluated<Value> value =
      Eval_Operand_As(setsDate ? ValueType::Date : ValueType::Time, statement);
  // A value that is no date or time takes the failure branch before the clock is touched.
  if (!value) return Finish_With_Branch(statement, value.error);
  const std::string_view text = value.value.Text();
  const int refusal = setsDate ? Date_Set_System_Date(text) : Time_Set_System_Time(text);
  // Runs after the attempt, whether the change was accepted or refused, and before the branch is
  // chosen.
  Clock_Reset();
  return Finish_With_Branch(statement,
                            refusal == 0 ? RuntimeError::None : RuntimeError::ClockChangeRefused);
}

// The file name is read before the hook is looked for. Without a network the error is raised
// directly, not through a branch of the statement as in SISTEMA.
StatementResult Statement_CLAVES(Statement& statement) {
  const std::string file = statement.Text();
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Bracketed(file)});
  const auto& loadKeyList = Network_Hooks().loadKeyList;
  if (!loadKeyList) return Raise_Runtime_Error(RuntimeError::NetworkNotRunning);
  loadKeyList(file);
  return kGoOn;
}

// Reads no operands, and the program goes on whatever the restoring did.
StatementResult Statement_RECUPERAR_PERSISTENTES(Statement&) {
  Restore_Program_Persistents();
  return kGoOn;
}

StatementResult Statement_SALVAR_PERSISTENTES(Statement&) {
  Save_Program_Persistents();
  return kGoOn;
}

}  // namespace

void Install_System_Statements() {
  Register_Statements({
      {Opcode::Log, "LOG", Statement_LOG},
      {Opcode::Comment, "COMENTARIO", Statement_COMENTARIO},
      {Opcode::Pause, "PAUSA", Statement_PAUSA},
      {Opcode::Sound, "SONIDO", Statement_SONIDO},
      {Opcode::System, "SISTEMA", Statement_SISTEMA},
      {Opcode::SetDate, "FECHA", Statement_Set_Clock},
      {Opcode::SetTime, "HORA", Statement_Set_Clock},
      {Opcode::LoadKeys, "CLAVES", Statement_CLAVES},
      {Opcode::RestorePersistents, "RECUPERAR PERSISTENTES", Statement_RECUPERAR_PERSISTENTES},
      {Opcode::SavePersistents, "SALVAR PERSISTENTES", Statement_SALVAR_PERSISTENTES},
  });
}

}  // namespace kiv

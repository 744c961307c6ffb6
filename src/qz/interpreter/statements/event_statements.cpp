// Handlers, events, timers and resources.
#include "db/file_layer.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/interpreter/timers.h"
#include "qz/program/program.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

enum class OverrideForm : uint8_t { Hundred = 1, Range = 2, Action = 3 };

// The action byte of EN_CASO_DE_ERROR is the action itself, unless it is one of these.
constexpr uint8_t kActionFollows = 0;
constexpr uint8_t kBlockFollows = 1;
constexpr int kHundredSpan = 100;

constexpr LocalText kLogEnabled{"Log activado", "Log has been enabled", "Log ativado"};
constexpr LocalText kLogDisabled{"Log desactivado", "Log has been disabled", "Log desativado"};

void Trace_Details(std::initializer_list<LogItem> items) {
  if (Log_Wants(LogDetailFlags::Details)) Log_Append(items);
}

StatementResult Statement_EVENTO(Statement& statement) {
  Fire_Event(Event_Index(statement.CodeWord()), Broadcast::Yes);
  return kGoOn;
}

StatementResult Statement_EN_CASO_DE_EVENTO(Statement& statement) {
  const EventNumber event = statement.CodeWord();
  Set_Event_Procedure(event, statement.SkipHandler());
  return kGoOn;
}

StatementResult Statement_EN_CASO_DE_TECLA(Statement& statement) {
  const uint16_t key = statement.CodeWord();
  Add_Global_Handler(key, statement.SkipHandler());
  return kGoOn;
}

StatementResult Statement_EN_CASO_DE_RECIBIR_MENSAJE(Statement& statement) {
  Add_Global_Handler(kMessageReceivedCode, statement.SkipHandler());
  return kGoOn;
}

// The block of a handled error lies inside the statement, and is never run.
ErrorAction Read_Action(Statement& statement) {
  const uint8_t action = statement.CodeByte();
  if (action == kBlockFollows) return ErrorAction::Handled;
  return ErrorAction{action == kActionFollows ? statement.CodeByte() : action};
}

StatementResult Statement_EN_CASO_DE_ERROR(Statement& statement) {
  const uint8_t identifier = statement.CodeByte();
  const bool enabled = statement.CodeFlag();
  const OverrideForm form{statement.CodeByte()};
  if (form == OverrideForm::Action) {
    const ErrorAction replaced{statement.CodeByte()};
    Add_Action_Override({identifier, enabled, replaced, Read_Action(statement)});
  } else if (form == OverrideForm::Hundred || form == OverrideForm::Range) {
    const uint16_t lowest = statement.CodeWord();
    const int highest = form == OverrideForm::Range ? statement.CodeWord()
                                                    : std::min(lowest + kHundredSpan, UINT16_MAX);
    Add_Range_Override(
        {identifier, enabled, lowest, static_cast<uint16_t>(highest), Read_Action(statement)});
  }
  return kGoOn;
}

StatementResult Statement_ESPERAR_EVENTO(Statement& statement) {
  if (!Wait_For_Event(Event_Index(statement.CodeWord()))) Set_Control_Word(ControlCode::Finish);
  return kGoOn;
}

StatementResult Statement_RESERVAR_RECURSO(Statement& statement) {
  const uint16_t resource = statement.CodeWord();
  if (!Reserve_Resource(resource)) Queue_Procedure(resource);
  return kGoOn;
}

// The first resources belong to the message definitions.
StatementResult Statement_LIBERAR_RECURSO(Statement& statement) {
  uint16_t resource = statement.CodeWord();
  if (resource < Program_Header().messageCount) {
    Call_If_Set(Network_Hooks().resumeReceiving);
    if (!Program_Header().resourcePerMessage) resource = 0;
  }
  Release_Resource(resource);
  return kGoOn;
}

struct Schedule {
  Timing timing;
  double seconds = 0;  // the period or the delay
  int secondOfDay = -1;
};

Schedule Read_Schedule(Statement& statement) {
  Schedule schedule{Timing{statement.CodeByte()}};
  if (schedule.timing == Timing::Every || schedule.timing == Timing::After) {
    schedule.seconds = statement.Real();
    Trace_Details({LogItem::Bracketed(schedule.timing == Timing::Every ? " CADA " : " A_LAS+="),
                   LogItem::Real(schedule.seconds)});
  } else if (schedule.timing == Timing::At) {
    const std::string time = statement.Text();
    Trace_Details({LogItem::Bracketed(" A_LAS="), LogItem::Bracketed(time)});
    schedule.secondOfDay = Time_To_Seconds(time).value_or(-1);
    if (schedule.secondOfDay < 0) Require(RuntimeError::InvalidTimerTime);
  }
  return schedule;
}

void Start_Timer(const TimerRequest& request, const Schedule& schedule) {
  switch (schedule.timing) {
    case Timing::Now:
      if (request.key) Cancel_Timers(request.event, request.key);
      Fire_Event(Event_Index(request.event), Broadcast::Yes);
      break;
    case Timing::Every:
      if (schedule.seconds > 0) return Add_Periodic_Timer(request, schedule.seconds);
      Trace_Details({LogItem::Bracketed(" Cancelado por <= 0.0")});
      break;
    case Timing::At:
    case Timing::After: Add_At_Timer(request, schedule.secondOfDay, schedule.seconds); break;
  }
}

void Switch_Timer(Statement& statement, bool on) {
  TimerRequest request;
  request.event = statement.CodeWord();
  request.key = statement.FlaggedDisplay();
  request.followsClock = statement.CodeFlag();
  Trace_Details({LogItem::Bracketed("Evento="), LogItem::Integer(request.event)});
  if (request.key) Trace_Details({LogItem::Bracketed("Clave="), LogItem::Bracketed(*request.key)});
  const Schedule schedule = Read_Schedule(statement);
  if (statement.Peek() == kListValue) request.variables = statement.Here();
  if (on) {
    Start_Timer(request, schedule);
  } else {
    Cancel_Timers(request.event, request.key);
  }
}

void Switch_View(Statement& statement, bool on) {
  const Deactivation way{statement.CodeByte()};
  statement.CodeByte();  // the reference's marker
  const OperandRef view = statement.CodeReference();
  const RuntimeError error = on ? Open_View_Or_Group(view.file, view.space).error
                                : Close_View_Or_Group(view.file, view.space, way);
  if (error != kGroupNotActive) Require(error);
}

void Switch_Log(Statement& statement, bool on) {
  const bool quiet = statement.CodeFlag();
  if (!quiet) Show_Tip_Text(Localized(on ? kLogEnabled : kLogDisabled));
  Log_Switch(on);
}

// A window that is not open is no error.
void Bring_To_Foreground(ObjectId window) { Call_If_Set(Window_Hooks().activateWindow, window); }

StatementResult Activar_Desactivar(Statement& statement) {
  const bool on = statement.Op() == Opcode::Activate;
  switch (Switch{statement.CodeByte()}) {
    case Switch::Handler: Enable_Global_Handler(statement.CodeWord(), on); break;
    case Switch::Timer: Switch_Timer(statement, on); break;
    case Switch::View: Switch_View(statement, on); break;
    case Switch::Dispatch: Set_Dispatch_Switch(on); break;
    case Switch::Log: Switch_Log(statement, on); break;
    case Switch::Foreground: Bring_To_Foreground(statement.Object()); break;
    case Switch::Control:
      Call_If_Set(Window_Hooks().enableControl, statement.CodeWord(), on);
      break;
    case Switch::Unused:
      statement.CodeWord();  // a switch that nothing reads
      break;
  }
  return kGoOn;
}

}  // namespace

void Install_Event_Statements() {
  Register_Statements({
      {Opcode::Event, "EVENTO", Statement_EVENTO},
      {Opcode::OnEvent, "EN_CASO_DE_EVENTO", Statement_EN_CASO_DE_EVENTO},
      {Opcode::OnKey, "EN_CASO_DE_TECLA", Statement_EN_CASO_DE_TECLA},
      {Opcode::OnMessage, "EN_CASO_DE_RECIBIR_MENSAJE", Statement_EN_CASO_DE_RECIBIR_MENSAJE},
      {Opcode::OnError, "EN_CASO_DE_ERROR", Statement_EN_CASO_DE_ERROR},
      {Opcode::WaitEvent, "ESPERAR_EVENTO", Statement_ESPERAR_EVENTO},
      {Opcode::ReserveResource, "RESERVAR_RECURSO", Statement_RESERVAR_RECURSO},
      {Opcode::ReleaseResource, "LIBERAR_RECURSO", Statement_LIBERAR_RECURSO},
      {Opcode::Activate, "ACTIVAR", Activar_Desactivar},
      {Opcode::Deactivate, "DESACTIVAR", Activar_Desactivar},
  });
}

}  // namespace kiv

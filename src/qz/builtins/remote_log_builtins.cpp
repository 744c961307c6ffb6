// "ENVIAR_LOG": an event of the program for the remote log.
#include "db/isam/commit.h"
#include "qz/base/env.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/system_info/remote_log.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

constexpr size_t kNodeCodeSize = 4;

// Decided by the first call, and turned off for good by a failed send.
std::optional<bool> isOn;

char First_Character(std::string_view text) { return text.empty() ? '\0' : text.front(); }

// The list ends where two unused entries follow each other.
std::string Used_Recipients(const std::string& codes) {
  for (size_t at = 0; at + kNodeCodeSize < codes.size(); at += kNodeCodeSize) {
    if (codes[at] == '\0' && codes[at + kNodeCodeSize] == '\0') return codes.substr(0, at);
  }
  return codes;
}

RemoteLogEvent Read_Event(Statement& call) {
  return {.owner = call.Display(),
          .informationType = First_Character(call.Display()),
          .information = call.Any().bytes,
          .sender = call.DisplayOr(""),
          .recipient = call.DisplayOr(""),
          .messageType = call.UnsignedOr(0),
          .messageClass = call.UnsignedOr(0),
          .tableCode = call.UnsignedOr(0),
          .firstMark = First_Character(call.DisplayOr("")),
          .recipients = call.HasOperand() ? Used_Recipients(call.Any().bytes) : "",
          .number = call.UnsignedOr(0),
          .secondMark = First_Character(call.DisplayOr(""))};
}

void Trace_Event(const RemoteLogEvent& event) {
  Trace_Details({LogItem::Bracketed("PROPIETARIO= "),
                 LogItem::Raw(event.owner),
                 LogItem::Bracketed("TIPO INFORMACION= "),
                 LogItem::Raw(std::string_view(&event.informationType, 1)),
                 LogItem::Bracketed("INFORMACION= "),
                 LogItem::Raw(event.information),
                 LogItem::Bracketed("REMITENTE= "),
                 LogItem::Raw(event.sender),
                 LogItem::Bracketed("DESTINATARIO= "),
                 LogItem::Raw(event.recipient),
                 LogItem::Bracketed("TIPO MENSAJE= "),
                 LogItem::Integer(event.messageType),
                 LogItem::Bracketed("CLASE MENSAJE= "),
                 LogItem::Integer(event.messageClass),
                 LogItem::Bracketed("CODIGO TABLA= "),
                 LogItem::Integer(event.tableCode),
                 LogItem::Bracketed("LISTA DESTINATARIOS= "),
                 LogItem::Raw(event.recipients),
                 LogItem::Bracketed("RESULTADO= "),
                 LogItem::Integer(0)});
}

StatementResult Builtin_ENVIAR_LOG(Statement& call) {
  if (!isOn) isOn = Get_Env("QZ_USE_QLOG").value_or("").find_first_of("0N") != 0;
  if (!*isOn) return kGoOn;

  const RemoteLogEvent event = Read_Event(call);
  Commit_Keyed_Files();
  const RuntimeError error = Remote_Log_Send(event);
  isOn = !Failed(error);
  if (*isOn) Trace_Event(event);
  call.Skip(sizeof kEndOfOperands);
  const StatementResult stored = call.StoreShort(Error_Number(error));
  return Failed(error) ? Raise_Runtime_Error(error) : stored;
}

}  // namespace

void Install_Remote_Log_Builtins() {
  Register_Builtins({{BuiltinFunctionCode::EnviarLog, "ENVIAR_LOG", Builtin_ENVIAR_LOG}});
}

}  // namespace kiv

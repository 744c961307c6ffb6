// Other programs, and the settings that a program reads and changes for itself.
#include "platform/telephony.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/data_operand.h"
#include "qz/builtins/processes/browser.h"
#include "qz/builtins/processes/mail.h"
#include "qz/builtins/processes/processes.h"
#include "qz/interpreter/registry_settings.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr int kFailed = 1;
constexpr size_t kRegisteredTextMargin = 10;

StatementResult Return_Labelled(Statement& call, std::string_view label, int result) {
  Trace_Details({LogItem::Bracketed(label), LogItem::Integer(result)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreShort(result);
}

StatementResult Builtin_COMANDO_DOS(Statement& call) {
  const std::string directory = call.Text();
  const std::string command = call.Text();
  const InOut output(call, Allow::LiteralsAndArrays);
  Trace_Details({LogItem::Bracketed("DIRECTORIO = "), LogItem::Raw(directory),
                 LogItem::Bracketed("COMANDO = "), LogItem::Raw(command)});
  std::string block;
  const int result = Run_With_Pipe(directory, command, output.Get().bytes.size(), block);
  if (const StatementResult stored = Store_Data(output, block); Stops(stored)) return stored;
  return Return_Labelled(call, "RESULTADO = ", result);
}

StatementResult Builtin_EJECUTAR_SHELL(Statement& call) {
  const std::string command = call.Text();
  Trace_Details({LogItem::Raw(command)});
  return call.ReturnShort(command.starts_with("mailto") ? Send_Mailto(command)
                                                        : Shell_Open(command));
}

StatementResult Builtin_EJECUTAR_IE(Statement& call) {
  const BrowserVisit visit{.address = call.Text(), .method = call.Text(), .data = call.Text()};
  Trace_Details({LogItem::Bracketed("DIRECCION = "), LogItem::Raw(visit.address),
                 LogItem::Bracketed("METODO = "), LogItem::Raw(visit.method),
                 LogItem::Bracketed("ARGUMENTOS = "), LogItem::Raw(visit.data)});
  return Return_Labelled(call, "RESULTADO    = ", Http_Request_Via_Browser(visit) ? 0 : kFailed);
}

StatementResult Builtin_CONFERENCIA(Statement& call) {
  const std::string address = call.Text();
  Trace_Details({LogItem::Bracketed("NETMETT TCP/IP= "), LogItem::Raw(address)});
  return Return_Labelled(call, "RESULTADO = ", Conference_Call(address));
}

StatementResult Builtin_ASIGNAR_VARIABLE(Statement& call) {
  const std::string name = call.Text();
  const std::string value = call.Text();
  Trace_Details({LogItem::Raw(name)});
  const bool set = value.empty() ? Set_Env(name, std::nullopt) : Set_Env(name, value);
  if (set) Read_Env_Settings();
  return Return_Labelled(call, "RESULTADO    = ", set ? 0 : kFailed);
}

StatementResult Builtin_RECUPERAR_VARIABLE(Statement& call) {
  const Value name = call.Item();
  Trace_Details({LogItem::Raw(name.Text())});
  return call.Return(Text_Like(Get_Env(name.Text()).value_or(""), name.desc));
}

StatementResult Builtin_VALOR_REGISTRADO(Statement& call) {
  const std::string written = call.Text();
  Trace_Details({LogItem::Raw(written)});
  const auto [name, type] = Registry_Name_Kind(written);
  return call.ReturnText(
      Load_Registry_Text(name, type).substr(0, Line_Length() - kRegisteredTextMargin));
}

StatementResult Builtin_IDIOMA(Statement& call) {
  const auto wanted = static_cast<uint16_t>(call.Short());
  if (wanted > static_cast<int>(Language::Portuguese)) Require(RuntimeError::UnknownLanguage);
  const int previous = static_cast<int>(Get_Language());
  Set_Language(Language{wanted});
  Trace_Details({LogItem::Bracketed(" OLD = "), LogItem::Integer(previous),
                 LogItem::Bracketed(" NEW = "), LogItem::Integer(wanted)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreShort(previous);
}

}  // namespace

void Install_Process_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {ComandoDos, "COMANDO_DOS", Builtin_COMANDO_DOS},
      {EjecutarShell, "EJECUTAR_SHELL", Builtin_EJECUTAR_SHELL},
      {EjecutarIe, "EJECUTAR_IE", Builtin_EJECUTAR_IE},
      {Conferencia, "CONFERENCIA", Builtin_CONFERENCIA},
      {AsignarVariable, "ASIGNAR_VARIABLE", Builtin_ASIGNAR_VARIABLE},
      {RecuperarVariable, "RECUPERAR_VARIABLE", Builtin_RECUPERAR_VARIABLE},
      {ValorRegistrado, "VALOR_REGISTRADO", Builtin_VALOR_REGISTRADO},
      {Idioma, "IDIOMA", Builtin_IDIOMA},
  });
}

}  // namespace kiv

// Where the information about the machine needs the network layer.
#include "kiv/services/install.h"
#include "net/messages/notice_messages.h"
#include "net/security/tls_setup.h"
#include "net/transport/node_code.h"
#include "net/transport/socket_manager.h"
#include "qz/builtins/system_info/network_adapters.h"
#include "qz/builtins/system_info/performance_monitor.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/result_columns.h"

namespace kiv {
namespace {

StatementResult Builtin_CODIGO_MAC_TARJETA(Statement& call) {
  return call.ReturnText(
      Adapter_Mac_Address(Dotted_Address(Socket_Local_Address())).value_or("999999999999"));
}

// Answers what went wrong, or nothing.
std::string List_Certificates(const ResultColumns& columns) {
  const auto certificates = Personal_Certificates();
  if (!certificates) return "The store was not opened.";
  std::string failure;
  for (const CertificateSummary& each : *certificates) {
    const RuntimeError error = columns.AppendRow(
        {each.subject, each.friendlyName, each.issuer, each.validFrom, each.validTo});
    if (Failed(error))
      failure = fmt::format("Error (Codigo={}): Could not insert a record.", error);
  }
  return failure;
}

StatementResult Builtin_SISTEMA_LISTA_CERTIFICADOS(Statement& call) {
  ResultColumns columns;
  while (columns.Count() < ResultColumns::kMaxColumns) columns.Read(call);
  const std::string failure = List_Certificates(columns);
  Trace_Details({LogItem::Bracketed(" = "), LogItem::Bracketed("Resultado="),
                 LogItem::Raw(failure.empty() ? "ok" : failure)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreText(failure);
}

}  // namespace

void Install_Network_Facts() {
  On_PerfMon_Failure(
      [](uint16_t status, std::string_view text) { Mens_Post_Text("PM", status, text); });
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {CodigoMacTarjeta, "CODIGO_MAC_TARJETA", Builtin_CODIGO_MAC_TARJETA},
      {SistemaListaCertificados, "SISTEMA_LISTA_CERTIFICADOS", Builtin_SISTEMA_LISTA_CERTIFICADOS},
  });
}

}  // namespace kiv

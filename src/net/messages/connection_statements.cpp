// "CONECTAR", "DESCONECTAR", "EQUIPO" and "EXPIRAR", and "REGISTRAR", with which programs keep
// the settings of their connections.
#include "net/messages/install.h"
#include "net/messages/lenient_operands.h"
#include "net/messages/message_hooks.h"
#include "net/messages/statements.h"
#include "net/nodes/connecting.h"
#include "net/nodes/desktop_proxy.h"
#include "net/nodes/network.h"
#include "net/transport/ip_registry.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/registry_settings.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

constexpr uint8_t kSecondNameMode = 2;
constexpr RuntimeError kBadRegistryOperand{1};

// Texts from fields of a fixed width may end in blanks.
std::string Trimmed(std::string_view text) { return std::string(Trim_Right(text)); }

// The operands come in a fixed order, with the password before the user, and each read takes the
// next one. These lines cannot change places.
ProxySettings Read_Proxy(Statement& statement) {
  ProxySettings proxy;
  proxy.domain = statement.Text();
  proxy.password = statement.Text();
  proxy.user = statement.Text();
  proxy.scheme = Trimmed(statement.Text());
  const HostAndPort address = HostAndPort::Parse(Trimmed(statement.Text()));
  proxy.host = address.host;
  proxy.port = address.port;
  return proxy;
}

ConnectionRequest Read_Connection_Request(Statement& statement) {
  ConnectionRequest request;
  // The flag tells whether the five proxy operands are there at all. Without it the proxy is left
  // as constructed, and reading them anyway would swallow the operands that follow.
  if (statement.CodeFlag()) request.proxy = Read_Proxy(statement);
  // Each of these texts has a flag of its own, and an absent one becomes empty. The order of the
  // list is the order of the operands.
  for (std::string* text :
       {&request.via, &request.win_conn, &request.enlace, &request.mta_dir, &request.type}) {
    *text = statement.FlaggedText().value_or("");
  }
  const HostAndPort address = HostAndPort::Parse(statement.Text());
  request.target = address.host;
  request.port = address.port;
  request.name = statement.Text();
  return request;
}

void Trace_Labelled(std::string_view label, std::string_view text) {
  Log_Append({LogItem::Bracketed(label), LogItem::Raw(text)});
}

void Trace_Request(const ConnectionRequest& request) {
  Log_Append({LogItem::Raw(request.name)});
  Trace_Labelled("CON ", fmt::format("{}:{}", request.target, request.port));
  Trace_Labelled("TIPO ", request.type);
  if (!request.mta_dir.empty()) Trace_Labelled("DIRECTORIO ", request.mta_dir);
  if (!request.enlace.empty()) Trace_Labelled("ENLACE", request.enlace);
  if (!request.win_conn.empty()) Trace_Labelled("MARCANDO CON", request.win_conn);
  if (!request.via.empty()) Trace_Labelled("VIA ", request.via);

  const ProxySettings& proxy = request.proxy;
  // An empty host stands for no proxy, so the lines below are written only for a request that has
  // one.
  if (proxy.host.empty()) return;
  Trace_Labelled("PROXY", proxy.host);
  Trace_Labelled("puerto", std::to_string(proxy.port));
  Trace_Labelled("auth", proxy.scheme);
  Trace_Labelled("usuario", proxy.user);
  // The line is written for every proxy, but with a mask, so the log never shows the password
  // itself.
  Trace_Labelled("password", kMaskedSecret);
  Trace_Labelled("dominio", proxy.domain);
}

StatementResult Connect(Statement& statement) {
  const ConnectionRequest request = Read_Connection_Request(statement);
  if (Log_Wants(LogDetailFlags::Details)) Trace_Request(request);
  // A name that is already connected gives ConnectFailed, and the existing connection is left
  // alone; no second one is created under that name.
  return Finish_With_Branch(statement, NET_Find_Connection(request.name)
                                           ? NET_Error_To_Runtime_Error(NetResult::ConnectFailed)
                                           : NET_Connect(NET_New_Connection(request)));
}

// Looks the name up first, because both ways of ending a connection need its code. A transfer
// agent is disconnected through a hook, any other connection by the network layer, and an unknown
// name gives NotConnected.
RuntimeError Disconnect_Node(std::string_view name) {
  const std::optional<NetConnection> connection = NET_Find_Connection(name);
  if (!connection) return NET_Error_To_Runtime_Error(NetResult::NotConnected);
  if (connection->type.transferAgent) {
    return Call_Service(Message_Hooks().transfers.disconnectAgent, connection->code);
  }
  return NET_Error_To_Runtime_Error(NET_Disconnect(connection->code));
}

StatementResult Disconnect(Statement& statement) {
  const std::optional<std::string> name = statement.FlaggedText();
  // Without a name nothing is disconnected, and the statement ends without an error.
  return Finish_With_Branch(statement, name ? Disconnect_Node(*name) : RuntimeError::None);
}

StatementResult Name_Node(Statement& statement) {
  const uint8_t mode = statement.CodeByte();
  const std::string name = statement.Text();
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Raw(name)});
  // Nothing ever reads a node's second name.
  if (mode == kSecondNameMode) return Finish_With_Branch(statement, RuntimeError::None);

  // The network must be up before the code is set. The call also answers None when the network
  // already runs or the program has no network flags, so the code is set in those cases too; after
  // a failed start it stays as it was.
  const RuntimeError error = Start_Program_Network();
  if (!Failed(error)) Set_Local_Node_Code(Node_Code_From_Text(name));
  return Finish_With_Branch(statement, error);
}

StatementResult Set_Timeouts(Statement& statement) {
  const int32_t seconds = statement.Long();
  const std::string name = statement.Text();
  if (Log_Wants(LogDetailFlags::Details)) {
    Trace_Labelled("Tiempo", std::to_string(seconds));
    Trace_Labelled("Con", name);
  }
  // Unlike the other statements here, this one raises its error directly and has no branch to
  // finish with.
  return Raise_Runtime_Error(
      NET_Error_To_Runtime_Error(NET_Set_Timeouts(NET_Node_Code(name), seconds)));
}

// Saves or deletes one registry text. The flag in the code decides which, and only a save has a
// second operand, so a delete must not try to read one.
StatementResult Register_Text(Statement& statement) {
  const bool saves = statement.CodeFlag();
  LenientOperands operands(statement);
  const std::string written = operands.Read(Eval_Operand_Text);
  const std::string value = saves ? operands.Read(Eval_Operand_Text) : "";
  // The reader keeps an error from either operand, so one test after both is enough. Whatever went
  // wrong is reported as error 1, and the registry is not touched.
  if (Failed(operands.Error())) return Finish_With_Branch(statement, kBadRegistryOperand);
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Raw(written), LogItem::Plain(" = "), LogItem::Raw(value)});
  }
  // Saving and deleting share this split into name and type, so that both reach the same entry for
  // the same written name.
  const auto [name, type] = Registry_Name_Kind(written);
  return Finish_With_Branch(
      statement, saves ? Save_Registry_Text(name, value, type) : Registry_Delete_Value(name, type));
}

}  // namespace

void Install_Connection_Statements() {
  Register_Statements({
      {Opcode::Connect, "CONECTAR", Connect},
      {Opcode::Disconnect, "DESCONECTAR", Disconnect},
      {Opcode::NodeName, "EQUIPO", Name_Node},
      {Opcode::Expire, "EXPIRAR", Set_Timeouts},
      {Opcode::Register, "REGISTRAR", Register_Text},
  });
}

}  // namespace kiv

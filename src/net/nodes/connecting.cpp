#include "net/nodes/connecting.h"

#include <atomic>

#include "net/nodes/desktop_proxy.h"
#include "net/nodes/network.h"
#include "net/nodes/node_hooks.h"
#include "net/transport/ip_registry.h"
#include "net/transport/socket_manager.h"
#include "platform/telephony.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

std::atomic<bool> tracingIsForced = false;

void Trace_Connection(std::string_view text) {
  if (Connection_Tracing_Is_On()) Log_Force_Line(text, "LOG_CONN:");
}

void Trace_Preparation(const NetConnection& connection, std::string_view text) {
  Trace_Connection(fmt::format("Pre_Connection_Process. {}. Name={}, Unic_id={}.", text,
                               connection.name, connection.id));
}

void Trace_Connect(const NetConnection& connection) {
  const ProxySettings& proxy = connection.proxy;
  Trace_Connection(fmt::format(
      "NET_Connect. Name={}, Unic_id={}, Type={}, Via={}, FirstVia={}, Target={}, Port={}, "
      "Px_ip={}, Px_port={}, Px_Auth={}, Px_user={}, Px_pwd={}, Px_domain={}, mta_dir={}, "
      "win_conn={}, enlace={}",
      connection.name, connection.id, connection.type.name, Via_Name(connection.via),
      Via_Name(connection.firstVia), connection.target, connection.port, proxy.host, proxy.port,
      proxy.scheme, proxy.user, kMaskedSecret, proxy.domain, connection.mta_dir,
      connection.win_conn, connection.enlace));
}

void Take_Desktop_Proxy(NetConnection& connection) {
  Trace_Preparation(connection, "IE Attempt connect");
  const std::optional<HostAndPort> found = Find_Desktop_Proxy(connection.Host(), connection.port);
  if (found) {
    connection.proxy.host = found->host;
    connection.proxy.port = found->port;
    Trace_Preparation(connection,
                      fmt::format("IE proxy after IE Attempt connect Px_ip={}, Px_port={}",
                                  found->host, found->port));
  } else {
    connection.proxy = {};
    Trace_Preparation(connection, "No IE proxy after IE Attempt connect");
  }
  NET_Store_Proxy_Auth(connection.id, connection.proxy);
}

void Dial(const NetConnection& connection) {
  Trace_Preparation(connection, "Activate Windows connection=" + connection.win_conn);
  constexpr int32_t kDialErrorBase = 550;
  const int32_t result = Ras_Dial_Entry(connection.win_conn);
  if (result != 0)
    NET_Report_Error(NetEventKind::DialUpFailed, static_cast<int16_t>(kDialErrorBase - result));
  Trace_Preparation(connection, fmt::format("Activate Windows connection result={}", result));
}

RuntimeError Start_Agent(const NetConnection& connection) {
  const auto& start = Node_Hooks().startAgent;
  const RuntimeError error = start ? start(connection) : RuntimeError::HttpLibraryMissing;
  if (Failed(error)) IPR_release_ip(connection.id);
  return error;
}

NetResult Open_Link(NetConnection connection) {
  if (!NET_Is_Running()) {
    IPR_release_ip(connection.id);
    return NetResult::ConnectFailed;
  }
  if (connection.type.medium == Medium::Bridge) {
    NET_Add_Node(connection.code, Medium::Bridge);
    return NetResult::Ok;
  }
  Pre_Connection_Process(connection);
  const ConnectResult result = Socket_Connect_Node(connection);
  if (result == ConnectResult::Started) return NetResult::Ok;
  Trace(LogDetailFlags::Messages, "qxcp_connect {} Retorna : {}", connection.name,
        static_cast<int>(result));
  // No event follows this one, and the record would block every later attempt.
  if (result == ConnectResult::NoAddress) IPR_release_ip(connection.id);
  return NetResult::ConnectFailed;
}

Via Next_Via(const NetConnection& connection) {
  const bool beganDirect = connection.firstVia == Via::Direct;
  switch (connection.via) {
    case Via::Direct: return beganDirect ? Via::BrowserProxy : Via::NoneLeft;
    case Via::ExplicitProxy: return Via::BrowserProxy;
    case Via::BrowserProxy: {
      const bool wasDirectInEffect = connection.proxy.host.empty() && connection.win_conn.empty();
      return beganDirect || wasDirectInEffect ? Via::NoneLeft : Via::Direct;
    }
    case Via::NoneLeft: break;
  }
  return Via::NoneLeft;
}

}  // namespace

RuntimeError NET_Connect(const NetConnection& connection) {
  Trace_Connect(connection);
  if (connection.type.transferAgent) return Start_Agent(connection);
  return NET_Error_To_Runtime_Error(Open_Link(connection));
}

NetResult NET_Disconnect(NodeCode code) {
  if (!NET_Is_Running() || NodeQueue::Get().Disconnect(code)) return NetResult::Ok;
  Socket_Close_Node(IPR_Id_Of(code));
  return NetResult::NotConnected;
}

void Pre_Connection_Process(NetConnection& connection) {
  if (connection.via == Via::BrowserProxy) Take_Desktop_Proxy(connection);
  if (!connection.win_conn.empty()) Dial(connection);
}

std::optional<NetConnection> NET_Medium_Change(ConnectionId id) {
  Via former = Via::NoneLeft;
  std::optional<NetConnection> changed = IPR_Update(id, [&](NetConnection& connection) {
    former = std::exchange(connection.via, Next_Via(connection));
    if (connection.via == Via::Direct) connection.proxy = {};
  });
  if (!changed) return std::nullopt;
  Trace_Connection(fmt::format("Connection medium changed from {} [{}] to {} [{}]",
                               static_cast<int>(former), Via_Name(former),
                               static_cast<int>(changed->via), Via_Name(changed->via)));
  return changed->via != Via::NoneLeft ? changed : std::nullopt;
}

bool Connection_Tracing_Is_On() { return tracingIsForced || Log_Is_Verbose(); }

void Force_Connection_Tracing(bool on) { tracingIsForced = on; }

}  // namespace kiv

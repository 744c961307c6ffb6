#include "net/transport/ip_registry.h"

#include <arpa/inet.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/environment.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr uint16_t kHttpPort = 10443;
constexpr uint16_t kHttpsPort = 443;
constexpr uint16_t kTlsLinkPort = 6;
constexpr uint16_t kOtherLinkPort = 8;

struct Registry {
  std::mutex mutex;
  std::unordered_map<ConnectionId, NetConnection> records;
  std::unordered_map<NodeCode, ConnectionId> idOfCode;
  std::atomic<uint32_t> lastId = 0;

  NetConnection* FindId(ConnectionId id) {
    const auto found = records.find(id);
    return found == records.end() ? nullptr : &found->second;
  }

  NetConnection* FindCode(NodeCode code) {
    auto found = idOfCode.find(code);
    if (found == idOfCode.end() && Node_Code_Char(code, 0) == '$') {
      found = idOfCode.find(kServerCode);
    }
    return found == idOfCode.end() ? nullptr : FindId(found->second);
  }

  bool Remove(ConnectionId id) {
    const NetConnection* record = FindId(id);
    if (record == nullptr) return false;
    idOfCode.erase(record->code);
    records.erase(id);
    return true;
  }

  // Replaces the records with its id and with its code.
  void Insert(const NetConnection& record) {
    Remove(record.id);
    if (record.code != 0) {
      if (const NetConnection* older = FindCode(record.code)) Remove(older->id);
      idOfCode[record.code] = record.id;
    }
    records[record.id] = record;
  }
} registry;

uint16_t Default_Port(const ConnectionType& type) {
  if (type.medium == Medium::Http) return kHttpPort;
  if (type.medium == Medium::Https) return kHttpsPort;
  return type.security == LinkSecurity::Tls ? kTlsLinkPort : kOtherLinkPort;
}

Via Requested_Via(const ConnectionRequest& request) {
  if (request.via == "IE") return Via::BrowserProxy;
  if (request.via == "PX" || (request.via.empty() && !request.proxy.host.empty())) {
    return Via::ExplicitProxy;
  }
  return Via::Direct;
}

void Trace_Registry(std::string_view action, NodeCode code, ConnectionId id) {
  if (!Log_Wants(LogDetailFlags::Messages)) return;
  Log_Begin_Line(action);
  Log_Append({LogItem::Raw(Node_Code_Shown(code)), LogItem::Integer(id)});
}

}  // namespace

NetConnection NET_New_Connection(const ConnectionRequest& request) {
  const ConnectionType type = Find_Connection_Type(request.type);
  NetConnection connection{
      .code = NET_Node_Code(request.name),
      .id = IPR_New_Id(),
      .type = type,
      .name = request.name,
      .target = request.target,
      .address = NET_Node_Code(request.target),
      .port = request.port != 0 ? request.port : Default_Port(type),
      .mta_dir =
          request.mta_dir.empty() ? environment::Get("QZMTA").value_or("yov") : request.mta_dir,
      .enlace = request.enlace,
      .win_conn = request.win_conn,
      .via = Requested_Via(request),
      .firstVia = Requested_Via(request),
      .proxy = request.proxy,
  };
  Trace_Registry("IPR_New_Node, nuevo", connection.code, connection.id);
  std::lock_guard lock(registry.mutex);
  registry.Insert(connection);
  return connection;
}

ConnectionId IPR_New_Id() { return htonl(++registry.lastId); }

void IPR_set_ip(NodeCode code, ConnectionId id) {
  std::unique_lock lock(registry.mutex);
  const NetConnection* known = registry.FindCode(code);
  if (known == nullptr) known = registry.FindId(id);
  const bool reused = known != nullptr && known->type.medium != Medium::Bridge;
  NetConnection record = reused ? *known : NetConnection{};
  record.code = code;
  record.id = id;
  registry.Insert(record);
  lock.unlock();
  Trace_Registry(reused ? "IPR_New_Node, existe" : "IPR_New_Node, nuevo", code, id);
  Trace_Registry("IPR_set_ip", code, id);
}

void IPR_release_ip(ConnectionId id) {
  std::unique_lock lock(registry.mutex);
  const bool removed = registry.Remove(id);
  lock.unlock();
  Trace_Registry(removed ? "IPR_release_ip" : "IPR_release_ip, no existe!!!!", 0, id);
}

void IPR_Clear() {
  std::lock_guard lock(registry.mutex);
  registry.records.clear();
  registry.idOfCode.clear();
}

NodeLookup IPR_Lookup_Id(ConnectionId id) {
  std::lock_guard lock(registry.mutex);
  const NetConnection* record = registry.FindId(id);
  if (record == nullptr) return {id, Medium::Plain, NodeLookup::State::Unknown};
  if (record->code == 0) return {id, record->type.medium, NodeLookup::State::Waiting};
  return {record->code, record->type.medium, NodeLookup::State::Identified};
}

std::optional<NetConnection> IPR_Find_Code(NodeCode code) {
  std::lock_guard lock(registry.mutex);
  const NetConnection* record = registry.FindCode(code);
  return record != nullptr ? std::optional(*record) : std::nullopt;
}

std::optional<NetConnection> NET_Find_Connection(std::string_view name) {
  return IPR_Find_Code(NET_Node_Code(name));
}

ConnectionId IPR_Id_Of(NodeCode code) {
  std::lock_guard lock(registry.mutex);
  const NetConnection* record = registry.FindCode(code);
  return record != nullptr ? record->id : code;
}

std::optional<NetConnection> IPR_Update(ConnectionId id,
                                        const std::function<void(NetConnection&)>& change) {
  std::lock_guard lock(registry.mutex);
  NetConnection* record = registry.FindId(id);
  if (record == nullptr) return std::nullopt;
  change(*record);
  return *record;
}

void NET_Store_Proxy_Auth(ConnectionId id, const ProxySettings& proxy) {
  IPR_Update(id, [&](NetConnection& connection) { connection.proxy = proxy; });
}

}  // namespace kiv

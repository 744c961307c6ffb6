#include "net/messages/net_events.h"

#include <atomic>

#include "net/messages/message_hooks.h"
#include "net/messages/notice_messages.h"
#include "net/nodes/connecting.h"
#include "net/transport/ip_registry.h"
#include "net/transport/net_message_numbers.h"
#include "net/transport/socket_manager.h"
#include "platform/bytes.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

// The events as programs know them.
enum class Notice : int16_t {
  Connected = 1,
  Disconnected = 2,
  ConnectFailed = 3,
  Progress = 4,
  DialUpFailed = 5,
  AgentConnected = 6,
  AgentConnectFailed = 7,
  AgentDisconnected = 8,
  CloseRequest = 10,
  Text = 11,
  ChildEnded = 12,
};

constexpr size_t kTextOffset = 11;
constexpr size_t kValueOffset = 111;
constexpr size_t kOriginSize = 16;
constexpr size_t kProxyTextSize = 64;
constexpr size_t kAddressSize = 15;
constexpr size_t kNoticeSize = 471;
constexpr size_t kLongestText = 99;
constexpr size_t kLongestFreeText = 458;
constexpr uint16_t kTraceTextKind = 1;

struct NoticeFields {
  NodeCode code = 0;
  uint16_t port = 0;
  Notice event{};
  std::string_view text;
  int32_t value = 0;
  std::string_view origin;
  ProxySettings proxy;
  std::string peerAddress;
};

std::atomic<int> failuresInARow = 0;

std::string Notice_Body(const NoticeFields& fields) {
  ByteWriter body;
  const auto terminated = [&](std::string_view text, size_t size) {
    body.PaddedText(text, size - 1).U8(0);
  };
  body.Bytes(Message_Tag<message_numbers::kLinkNotice>())
      .U32(fields.code)
      .U16(fields.port)
      .Write(fields.event);
  body.WriteAt(kValueOffset, fields.value);
  terminated(fields.origin, kOriginSize);
  const ProxySettings& proxy = fields.proxy;
  terminated(proxy.host, kProxyTextSize);
  body.U16(proxy.port);
  for (const std::string& text : {proxy.scheme, proxy.user, proxy.password, proxy.domain}) {
    terminated(text, kProxyTextSize);
  }
  body.PaddedText(fields.peerAddress, kAddressSize).Zeros(kNoticeSize - body.Size());

  // A long text runs on over the later fields.
  std::string bytes = body.Take();
  fields.text.copy(&bytes[kTextOffset], kLongestFreeText);
  return bytes;
}

void Post(const NoticeFields& fields) {
  if (!Is_Finishing()) NET_Post_Local(Notice_Body(fields));
}

void Post_Plain(const NetEvent& event, Notice notice, std::string_view text = {}) {
  Post({event.code, event.port, notice, text, event.value});
}

void Post_Unknown(const NetEvent& event) {
  NET_Post_Local(ByteWriter()
                     .Bytes(Message_Tag<message_numbers::kUnknownEvent>())
                     .U8(static_cast<uint8_t>(event.kind))
                     .Zeros(3)
                     .Take());
}

void Post_Tagged(const NetEvent& event) {
  if (event.kind == NetEventKind::TraceText || event.kind == NetEventKind::ErrorText) {
    if (event.kind == NetEventKind::ErrorText || Log_Wants(LogDetailFlags::Messages)) {
      Mens_Post_Error_Text(event.code, static_cast<uint16_t>(event.kind), event.text);
    }
    return;
  }
  NET_Post_Local_Alt(Notice_Body({event.code, event.port, static_cast<Notice>(event.kind),
                                  event.text.substr(0, kLongestText), event.value,
                                  event.origin.empty() ? "Unknown" : event.origin}));
}

NoticeFields Connection_Fields(const NetEvent& event, Notice notice) {
  NoticeFields fields{
      .code = event.code, .port = event.port, .event = notice, .value = event.value};
  const std::optional<NetConnection> connection = IPR_Find_Code(event.code);
  if (!connection) return fields;
  fields.port = connection->port;
  if (event.code == kServerCode) {
    fields.peerAddress = Dotted_Address(Socket_Peer_Address(connection->id));
  }
  if (notice == Notice::Connected || notice == Notice::AgentConnected) {
    fields.origin = Via_Name(connection->via);
    fields.proxy = connection->proxy;
  }
  return fields;
}

void On_Connected(const NetEvent& event, Notice notice) {
  failuresInARow = 0;
  Force_Connection_Tracing(false);
  Post(Connection_Fields(event, notice));
}

void On_Ended(const NetEvent& event, Notice notice) {
  const NoticeFields fields = Connection_Fields(event, notice);
  IPR_release_ip(IPR_Id_Of(event.code));
  if (notice == Notice::AgentDisconnected || notice == Notice::AgentConnectFailed) {
    Call_If_Set(Message_Hooks().transfers.stopAgent, event.code);
  }
  Post(fields);
}

bool Try_Next_Way(const NetEvent& event) {
  const std::optional<NetConnection> next = NET_Medium_Change(IPR_Id_Of(event.code));
  if (!next) return false;
  if (event.kind == NetEventKind::AgentConnectFailed) {
    Call_If_Set(Message_Hooks().transfers.stopAgent, event.code);
  }
  NET_Connect(*next);
  // While the record is there, another event is on its way.
  return IPR_Find_Code(event.code).has_value();
}

void On_Connect_Failed(const NetEvent& event, Notice notice) {
  if (Try_Next_Way(event)) return;
  // Every other attempt of a program that keeps failing leaves its details in the log.
  Force_Connection_Tracing(++failuresInARow % 2 == 0);
  On_Ended(event, notice);
}

bool Is_Tagged(const NetEvent& event) {
  return event.origin == "FIX" || event.origin == "DLL" ||
         (event.kind >= NetEventKind::FirstTagged && event.kind <= NetEventKind::ErrorText);
}

}  // namespace

void Mens_Net_Event(const NetEvent& event) {
  if (event.kind < NetEventKind::Connected || event.kind > NetEventKind::ChildEnded) {
    return Post_Unknown(event);
  }
  if (Connection_Tracing_Is_On()) {
    Mens_Post_Error_Text(
        0, kTraceTextKind,
        fmt::format("QZMENS: Net event received IPCode:0x{}x, ErrCode:{}, Port:{}, Txt:{}",
                    static_cast<int32_t>(event.code), static_cast<int>(event.kind), event.port,
                    event.text));
  }
  if (Is_Tagged(event)) return Post_Tagged(event);

  const std::string_view shortText = event.text.substr(0, kLongestText);
  switch (event.kind) {
    case NetEventKind::Connected: return On_Connected(event, Notice::Connected);
    case NetEventKind::AgentConnected: return On_Connected(event, Notice::AgentConnected);
    case NetEventKind::Lost:
    case NetEventKind::Disconnected: return On_Ended(event, Notice::Disconnected);
    case NetEventKind::AgentDisconnected: return On_Ended(event, Notice::AgentDisconnected);
    case NetEventKind::ConnectFailed: return On_Connect_Failed(event, Notice::ConnectFailed);
    case NetEventKind::AgentConnectFailed:
      return On_Connect_Failed(event, Notice::AgentConnectFailed);
    case NetEventKind::Progress: return Post_Plain(event, Notice::Progress);
    case NetEventKind::DialUpFailed: return Post_Plain(event, Notice::DialUpFailed);
    case NetEventKind::CloseRequest: return Post_Plain(event, Notice::CloseRequest, shortText);
    case NetEventKind::Text: return Post_Plain(event, Notice::Text, event.text);
    case NetEventKind::ChildEnded: return Post_Plain(event, Notice::ChildEnded, shortText);
    default: return Post_Unknown(event);
  }
}

}  // namespace kiv

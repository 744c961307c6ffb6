#include "net/remote/remote_service.h"

#include <set>
#include <tuple>

#include "net/nodes/net_packet.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_replies.h"
#include "net/remote/remote_routes.h"
#include "net/remote/remote_server.h"
#include "net/remote/remote_trace.h"
#include "qz/base/env.h"

namespace kiv {
namespace {

// For trying out what programs do when they are refused.
bool Refuses_Everything() {
  static const bool refuses = Get_Env("QZ_RF_FAIL").has_value();
  return refuses;
}

// The requests of local nodes that went up to the server, as who asked, for which file and view.
// Only what answers them comes back down.
using RelayedRequest = std::tuple<NodeCode, uint16_t, FileNumber, ViewNumber>;
std::set<RelayedRequest> relayed;

RelayedRequest Relayed_Key(const RemoteAddress& address) {
  return {address.user, address.sharedCode, address.file, address.view};
}

void Note_Relayed(const RemoteFileMessage& request) {
  if (request.code == RemoteCode::Close) {
    relayed.erase(Relayed_Key(request.address));
  } else {
    relayed.insert(Relayed_Key(request.address));
  }
}

// A node may ask for itself only; a reply comes down only from the server that it was passed to.
bool May_Pass_On(const RemoteFileMessage& message, NodeCode sender) {
  if (message.IsRequest()) return sender == kOwnPostSender || message.address.user == sender;
  return sender != kOwnPostSender && !Is_Local_Node(sender) &&
         relayed.contains(Relayed_Key(message.address));
}

void Log_Refused_Pass(const RemoteFileMessage& message, NodeCode sender) {
  Log_Remote("Remote-file message not passed on: its node did not ask through this one",
             {{"~sender:", Traced_Code(sender)},
              {"~usuario:", Traced_Code(message.address.user)},
              {"~codigo mensaje:", static_cast<int>(message.code)},
              {"~codigo compartido:", message.address.sharedCode}});
}

// Replies go to the branch that a request names, so a node that called in and named another would
// have them sent over that node's link, in its name, where they pass for what it asked. What comes
// down the server link was passed on by the server that this program chose.
bool Names_Its_Link(const RemoteFileMessage& request, NodeCode sender) {
  return sender == kOwnPostSender || !Is_Local_Node(sender) || request.address.branch == sender;
}

void Log_Misnamed_Request(const RemoteFileMessage& request, NodeCode sender) {
  Log_Remote("Remote-file request not taken: its branch is not the link that it came over",
             {{"~sender:", Traced_Code(sender)},
              {"~sucursal:", Traced_Code(request.address.branch)},
              {"~usuario:", Traced_Code(request.address.user)},
              {"~codigo mensaje:", static_cast<int>(request.code)}});
}

RuntimeError Serve_Or_Relay(const RemoteFileMessage& request, std::string_view body,
                            NodeCode sender) {
  RecordFile* file = RF_Find_Served_File(request.address);
  if (Is_Local_Node(sender) && (file == nullptr || file->IsRemote())) {
    if (!May_Pass_On(request, sender)) {
      Log_Refused_Pass(request, sender);
      return RuntimeError::None;
    }
    Note_Relayed(request);
    RF_Send_Up(Forwarded_Body(body, false), RF_Relay_Block());
    return RuntimeError::None;
  }
  if (file != nullptr) return RF_Serve_Request(request, *file, sender == kOwnPostSender);
  const RemoteAddress& address = request.address;
  Trace_Remote("Requerimiento de usuario", {{"~usuario:", Traced_Code(address.user)},
                                            {"~sucursal:", Traced_Code(address.branch)},
                                            {"~codigo registro:", address.view},
                                            {"~codigo mensaje:", static_cast<int>(request.code)},
                                            {"~codigo compartido:", address.sharedCode},
                                            {"~codigo archivo:", address.file},
                                            {"~Archivo NO RECONOCIDO !!!", ""}});
  return RuntimeError::SharedFileUnavailable;
}

// The notice goes back over the link that the request came from, as replies go to its branch: the
// user itself, or the branch that passed the request up and passes the notice down to its user.
void Refuse(const RemoteFileMessage& message, std::string_view body, NodeCode sender) {
  if (sender == kOwnPostSender) {
    RF_Post_Local(Failure_Notice_Body(body));
  } else if (message.address.branch != sender) {
    Log_Refused_Pass(message, sender);
  } else {
    RF_Send_To(sender, Failure_Notice_Body(body));
  }
}

}  // namespace

void RF_Receive(std::string_view body, NodeCode sender, bool isFailureNotice) {
  const std::optional<RemoteFileMessage> message = RemoteFileMessage::From(body);
  if (!message) return Trace_Malformed("message");

  if (Refuses_Everything()) {
    // Refusing a refusal would never end.
    if (!isFailureNotice) Refuse(*message, body, sender);
  } else if (message->IsRequest() && !isFailureNotice) {
    if (!Names_Its_Link(*message, sender)) return Log_Misnamed_Request(*message, sender);
    if (Failed(Serve_Or_Relay(*message, body, sender))) Refuse(*message, body, sender);
  } else if (message->address.user == Local_Node_Code()) {
    RF_Client_Receive(*message, sender, isFailureNotice);
  } else if (!May_Pass_On(*message, sender)) {
    Log_Refused_Pass(*message, sender);
  } else {
    RF_Send_To(message->address.user, Forwarded_Body(body, isFailureNotice));
  }
}

void RF_Shutdown() {
  relayed.clear();
  RF_Free_Served_Requests();
  RF_Free_Requests();
  RemoteCursor::FreeAll();
}

}  // namespace kiv

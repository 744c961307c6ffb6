/*
 * Brings each received message to its handler: a service of the run-time for the reserved numbers,
 * or the area and arrival code of a message that the program declares. Mens_On_Message takes the
 * number off, drops what nobody wants, and then dispatches at once or queues the message behind a
 * resource. Mens_Dispatch_Received, which both ways lead to, notes the sender and chooses by
 * number. The sender, the count and the server's body are kept in one state without a lock.
 */
#include "net/messages/dispatcher.h"

#include <algorithm>
#include <memory>

#include "db/record_change.h"
#include "net/messages/message_hooks.h"
#include "net/messages/message_parts.h"
#include "net/messages/notice_messages.h"
#include "net/messages/packing_statements.h"
#include "net/nodes/node_queue.h"
#include "net/transport/net_message_numbers.h"
#include "net/transport/packet_queue.h"
#include "platform/code_page.h"
#include "qz/base/log_item.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/error_log_file.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/message_fields/field_texts.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

using namespace message_numbers;

constexpr size_t kTransferHeaderSize = 80;
constexpr size_t kBrowserLetterOffset = 36;
constexpr size_t kLongestLoggedText = 1024;

struct {
  NodeCode sender = 0;
  // A view into the body of the arrival being handled, so it must be put back before that arrival
  // goes away.
  std::string_view serverBody;
  int64_t processed = 0;
} state;

// A received message whose number has been taken off its body.
struct Arrival : ReceivedMessage {
  int number = 0;
};

// Reserved numbers need no declaration in the program and wait on resource 0. Store_Parts also
// uses this to skip them when they come as a part of another message.
bool Is_Reserved(int number) {
  return (number >= kLogText && number <= kRecordEvent) || number == kBrowserRequest ||
         number == kSignal;
}

void Copy_Into_Area(const MessageDef& message, std::string_view data) {
  const std::span<char> area = Message_Area(message);
  // The copy stops at the size of the area and returns how much it took. In an area of 10, 4 bytes
  // are followed by 6 zeros, and 12 bytes lose their last 2.
  std::ranges::fill(area.subspan(data.copy(area.data(), area.size())), '\0');
}

// --- Messages that the program declares

RuntimeError Store_Data(const MessageDef& message, std::string_view data) {
  Trace(LogDetailFlags::Messages, "MENSAJE tipo =  {}", message.number);
  if ((message.flags & MessageDef::kFieldTexts) != 0) {
    return Mens_Texts_To_Area(Message_Area(message), data, message);
  }
  Copy_Into_Area(message, data);
  return RuntimeError::None;
}

RuntimeError Store_Parts(const MessageDef& first, std::string_view body) {
  const std::vector<MessagePart> parts = Split_Parts(first.number, body);
  // The last part belongs to the message itself, so the loop leaves it out and it is stored at the
  // end. Split_Parts has to return at least one part, since size() - 1 and back() rely on it. An
  // error ends the work but leaves the parts stored so far in their areas.
  for (const MessagePart& part : std::span(parts).first(parts.size() - 1)) {
    const std::optional<size_t> index = Find_Receiving_Message(part.number);
    if (!index || Is_Reserved(part.number)) continue;
    if (const RuntimeError error = Store_Data(*Get_Message_Def(*index), part.data); Failed(error)) {
      return error;
    }
  }
  return Store_Data(first, parts.back().data);
}

void Dispatch_Program_Message(Arrival& arrival, bool hasParts) {
  const std::optional<size_t> index = Find_Receiving_Message(arrival.number);
  if (!index) return;
  MessageDef& message = *Get_Message_Def(*index);
  // Noted before the data is stored, so it changes even when storing fails.
  message.lastSender = arrival.sender;

  const bool fromServer = arrival.sender == kServerCode;
  if (fromServer && hasParts && (message.flags & MessageDef::kSealed) != 0) {
    const bool optional = (message.flags & MessageDef::kFirstEnvelope) != 0;
    OpenMessage(arrival.body, optional ? EnvelopeType::Optional : EnvelopeType::Keyed,
                message.clearLength);
  }
  const RuntimeError error =
      hasParts ? Store_Parts(message, arrival.body) : Store_Data(message, arrival.body);
  // After an error the arrival code does not run, as the area may hold only some of the data.
  if (Failed(error)) return Show_Error_Text(error);

  const CodeRef onArrival = message.onArrival;
  if (!onArrival) return;
  if (fromServer) {
    // The earlier view is kept and put back, so that a dispatch nested in another leaves the outer
    // one its body. The message's own arrival code runs after that and no longer sees this body
    // here.
    const std::string_view outer = std::exchange(state.serverBody, arrival.body);
    Run_Global_Key(kMessageReceivedCode);
    state.serverBody = outer;
  }
  Run_Code(onArrival);
}

// --- Messages of the run-time

void Dispatch_Log_Text(const Arrival& arrival) {
  ByteReader body(arrival.body);
  const NodeCode code = body.U32();
  const uint16_t kind = body.U16();
  const std::string_view bytes = body.Rest();
  const std::string_view text = Until_Nul(bytes);
  // What another program sent may hold line ends and terminal controls of its own.
  const auto shown = [&](std::string_view part) {
    return arrival.isOwnPost ? std::string(part) : Escape_Unprintable(part);
  };
  if (kind == kAlertText) return Log_Error_Value(shown(text), kAlertText);
  if (kind == kFixSequenceText) {
    // A sequence text from a peer is dropped without a log line; only the program's own post
    // reaches the hook.
    if (arrival.isOwnPost) Call_If_Set(Message_Hooks().setFixSequence, text);
  } else if (kind == kErrorRecordText) {
    // An error record may have zeros inside, so it is taken whole, not up to the first zero. One
    // closing zero is dropped, or it would become a visible mark too.
    const std::string_view whole =
        bytes.ends_with('\0') ? bytes.substr(0, bytes.size() - 1) : bytes;
    Log_Error_Record(Replace_Char_All(whole, '\0', "©"_ansi.front()));
  } else {
    // The cut to 1024 bytes comes before the escaping, so the logged text can be longer than that.
    Log_Error(fmt::format("{} {}. ({})", Escaped_Code_Text(Until_Nul(Node_Code_Text(code))),
                          shown(text.substr(0, kLongestLoggedText)),
                          kind != 0 ? std::to_string(kind) : ""));
  }
}

std::string_view Fix_Message_Type(std::string_view text) {
  // Written as two literals because the hexadecimal escape would otherwise take in the digits 35.
  constexpr std::string_view kTypeTag =
      "\x01"
      "35=";
  // The tag counts only at the start or right after a separator, so 135= is not mistaken for it.
  // From 35=D and a separator the result is D.
  const size_t tag = text.starts_with(kTypeTag.substr(1)) ? 0 : text.find(kTypeTag);
  if (tag == std::string_view::npos) return {};
  return Copy_Until_Char(text.substr(text.find('=', tag) + 1), '\x01');
}

void Dispatch_Fix_Text(const Arrival& arrival) {
  const std::string_view type = Fix_Message_Type(arrival.body);
  MessageDef* message = Find_Fix_Message(type);
  if (message == nullptr || !Message_Hooks().storeFixText) {
    return Log_Append({LogItem::Bracketed("~Tipo FIX no asociado = "), LogItem::Outside(type)});
  }
  const std::span<char> area = Message_Area(*message);
  // Cleared first, so that nothing of the previous message remains where the hook writes nothing.
  std::ranges::fill(area, '\0');
  Message_Hooks().storeFixText(*message, arrival.body, area);
  message->lastSender = arrival.sender;
  Log_Append({LogItem::Bracketed("~Mensaje QZN = "),
              LogItem::Outside(std::string_view(area.data(), area.size()))});
  Run_Code(CodeRef(message->onArrival));
}

void Dispatch_Signal(const Arrival& arrival) {
  ByteReader body(arrival.body);
  // Steps over the letter S, which Take_Number leaves in the body.
  const auto target = body.Seek(1).Read<SignalTarget>();
  const uint16_t value = body.U16();
  if (target == SignalTarget::Packing) Packing_Completed(value, body.Rest());
  if (target == SignalTarget::Solver) {
    Call_If_Set(Message_Hooks().signalSolver, value, Until_Nul(body.Rest()));
  }
}

void Dispatch_Record_Event(const Arrival& arrival) {
  ByteReader body(arrival.body);
  const uint8_t kind = body.Seek(1).U8();
  const uint16_t event = body.U16();
  // Braces evaluate from left to right, so the 16-bit number is read before the 32-bit one.
  // Parentheses would not promise that order.
  const RemoteRecordChange change{body.U16(), Record_Event_Change(kind), body.U32()};
  if (!body.Ok()) return;
  // Fired without a broadcast, or nodes would keep sending the same event to one another.
  if (kind == kProgramEventKind) return Fire_Event(EventIndex{event}, Broadcast::No);
  if (Log_Wants(LogDetailFlags::Messages)) {
    Log_Append({LogItem::Bracketed("Ct-Replica = "), LogItem::Outside(arrival.body)});
  }
  Notify_Remote_Record_Change(change);
}

void Dispatch_Browser_Request(const Arrival& arrival) {
  ByteReader body(arrival.body);
  BrowserRequest request{.client = body.U32(), .port = body.U16(), .body = arrival.body};
  // Only the letter R at offset 36 announces a page; for any other the page stays unset and the
  // check of known pages is passed over.
  if (body.Seek(kBrowserLetterOffset).U8() == 'R') request.page = Until_Nul(body.Rest());
  if (!body.Ok()) return;

  const MessageHooks& hooks = Message_Hooks();
  // Without a hook that knows the pages, every named page is refused.
  if (request.page && !(hooks.isKnownPage && hooks.isKnownPage(*request.page))) {
    return NET_Send_Error_Text(
        request.client, request.port,
        fmt::format("Su browser ha hecho un requerimiento ilegal : {}", *request.page));
  }
  // A program that declares this number finds a copy in the area, but no arrival code runs for it.
  if (const MessageDef* copy = Find_Message(kBrowserRequestCopy))
    Copy_Into_Area(*copy, arrival.body);
  Call_If_Set(hooks.servePage, request);
}

void Dispatch_Table_Event(Arrival& arrival) {
  const auto& replicate = Message_Hooks().replication.onTableEvent;
  // Replication comes first, and an event that it accepts never reaches the program.
  if (replicate && replicate(arrival.body, arrival.sender, arrival.source)) return;
  // A table's own events have no trailer; one that a program has passed on has two.
  const std::string_view body = arrival.body;
  // Looks for two brackets three bytes apart at the end: in a body of 20 bytes, those at 14 and
  // 17.
  const bool passedOn =
      body.size() >= 6 && body[body.size() - 3] == ']' && body[body.size() - 6] == ']';
  Dispatch_Program_Message(arrival, passedOn);
}

void Mens_Dispatch_Received(Arrival& arrival) {
  state.sender = arrival.sender;
  ++state.processed;
  // Until this goes out of scope, a further message is queued and not handled inside this one,
  // unless the running code allows it again.
  const DispatchPermission notInsideAMessage(false);
  // What the handling sends to a node that cannot keep up holds the sender back.
  const NodeQueue::Feeding feeding(arrival.isOwnPost ? 0 : arrival.sender);
  const MessageHooks& hooks = Message_Hooks();
  switch (arrival.number) {
    case kLogText: return Dispatch_Log_Text(arrival);
    case kFixText: return Dispatch_Fix_Text(arrival);
    case kSignal: return Dispatch_Signal(arrival);
    case kRecordEvent: return Dispatch_Record_Event(arrival);
    case kBrowserRequest: return Dispatch_Browser_Request(arrival);
    case kTableEvent: return Dispatch_Table_Event(arrival);
    case kTransfer:
      // A shorter body is dropped, because substr throws when it starts past the end.
      if (arrival.body.size() < kTransferHeaderSize) return;
      return Call_If_Set(hooks.transfers.onTransferMessage,
                         std::string_view(arrival.body).substr(kTransferHeaderSize),
                         ByteReader(arrival.body).U32(), arrival.sender);
    case kRemoteFile:
    case kRemoteFileFailure:
      return Call_If_Set(hooks.remoteFiles.onMessage, arrival.body, arrival.sender,
                         arrival.number == kRemoteFileFailure);
    // Parts are looked for only in what another node sent as an ordinary message; own posts and
    // raw data are stored whole.
    default: return Dispatch_Program_Message(arrival, !arrival.isOwnPost && !arrival.isRawData);
  }
}

// --- Intake

std::optional<int> Take_Number(std::string& body) {
  // The two lettered kinds keep their letter, and their handlers step over it. All others lose
  // their number here.
  if (body.starts_with('E')) return kRecordEvent;
  if (body.starts_with('S')) return kSignal;
  const std::optional<int> number = Message_Number(body);
  body.erase(0, kMessageNumberSize);
  return number;
}

// While it waits it counts as pending, so that a busy program slows its peers down.
class WaitingArrival {
 public:
  explicit WaitingArrival(Arrival arrival) : arrival_(std::move(arrival)) {
    PacketQueue::Get().CountHeldPackets(1);
  }
  // A copy would lower the count a second time when it is destroyed.
  WaitingArrival(const WaitingArrival&) = delete;
  WaitingArrival& operator=(const WaitingArrival&) = delete;
  ~WaitingArrival() { PacketQueue::Get().CountHeldPackets(-1); }

  void Dispatch() { Mens_Dispatch_Received(arrival_); }

 private:
  Arrival arrival_;
};

void Wait_In_Line(uint16_t resource, Arrival arrival) {
  // The shared pointer lets the queued function be copied while the arrival is counted once. If
  // the queue drops it without running it, the count still goes down.
  Queue_Message(resource, [waiting = std::make_shared<WaitingArrival>(std::move(arrival))] {
    waiting->Dispatch();
  });
}

}  // namespace

void Mens_On_Message(ReceivedMessage message) {
  const std::optional<int> number = Take_Number(message.body);
  if (!number) return;
  // These resume procedures and pass as FIX input, which no peer may do.
  if ((number == kSignal || number == kFixText) && !message.isOwnPost) return;

  uint16_t resource = 0;
  if (!Is_Reserved(*number)) {
    const std::optional<size_t> index = Find_Receiving_Message(*number);
    if (!index) return;
    // With this setting each declared message waits only for its own resource, the index in the
    // message table; otherwise all share resource 0.
    if (Program_Header().resourcePerMessage) resource = static_cast<uint16_t>(*index);
  }

  Arrival arrival{std::move(message), *number};
  if (!Reserve_Resource(resource)) return Wait_In_Line(resource, std::move(arrival));

  // Serving a remote file moves views that the running code may be using.
  if (Dispatch_Is_Allowed() && number != kRemoteFile && number != kRemoteFileFailure) {
    {
      // The inner braces end this context before the resource is released.
      const NestedRunContext context;
      Mens_Dispatch_Received(arrival);
    }
    return Release_Resource(resource);
  }
  Release_Resource(resource);
  // The message's own resource was free, but it may not be handled now. Resource 0 is therefore
  // held, by this call or already before it, and the release asked for next lets the queued
  // message run later, outside the current code.
  Reserve_Resource(0);
  Request_Resource_Release();
  Wait_In_Line(0, std::move(arrival));
}

int64_t Mens_Processed_Count() { return state.processed; }

NodeCode Mens_Sender_Code() { return state.sender; }

NodeCode Mens_Last_Sender(int number) {
  const MessageDef* message = Find_Message(number);
  return message != nullptr ? message->lastSender : 0;
}

std::string_view Mens_Received_Body() { return state.serverBody; }

void NET_Send_Error_Text(NodeCode client, uint16_t port, std::string_view text) {
  NET_Send_Error_Data(client, port, text, 'E');
  Show_Error_Text(RuntimeError::None, fmt::format("{} ip={}x", text, client));
}

}  // namespace kiv

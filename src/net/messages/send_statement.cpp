// "ENVIAR" and "GUARDAR MENSAJE".
#include <algorithm>
#include <limits>

#include "net/messages/element_list.h"
#include "net/messages/message_hooks.h"
#include "net/messages/message_parts.h"
#include "net/messages/statements.h"
#include "net/nodes/network.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/message_fields/field_texts.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

constexpr uint8_t kDestinationGroup = 2;
constexpr size_t kTagSize = 2;
constexpr std::string_view kSpreadsheetTag = "XL";
constexpr std::string_view kFixTag = "FX";

// A message's area as it was before its before-send procedure ran.
struct SavedArea {
  int number = 0;
  std::string bytes;

  void Restore() const {
    if (const MessageDef* message = Find_Message(number)) {
      const std::span<char> area = Message_Area(*message);
      bytes.copy(area.data(), area.size());
    }
  }
};

SavedArea lastSaved;

// What the before-send procedure changes travels, but does not stay.
class AreaGuard {
 public:
  explicit AreaGuard(const MessageDef& message) {
    const std::span<char> area = Message_Area(message);
    saved_ = lastSaved = {message.number, {area.begin(), area.end()}};
  }
  AreaGuard(const AreaGuard&) = delete;
  AreaGuard& operator=(const AreaGuard&) = delete;
  ~AreaGuard() { saved_.Restore(); }

 private:
  SavedArea saved_;
};

struct Draft {
  std::string body;
  Priority priority = std::numeric_limits<Priority>::max();
  std::optional<Sealing> sealing;
  std::vector<NodeCode> destinations;
  std::string extension;
  std::string lastTag;
  std::string lastList;
};

std::optional<Sealing> Sealing_Of(const MessageDef& message) {
  if ((message.flags & MessageDef::kSealed) == 0) return std::nullopt;
  const bool optional = (message.flags & MessageDef::kFirstEnvelope) != 0;
  return Sealing{optional ? EnvelopeType::Optional : EnvelopeType::Keyed,
                 kMessageNumberSize + message.clearLength};
}

void Append_Area(std::string& body, const MessageDef& message) {
  const std::span<char> storage = Message_Area(message);
  const std::string_view area(storage.data(), storage.size());
  if ((message.flags & MessageDef::kFieldTexts) != 0) {
    Mens_Area_To_Texts(body, area, message);
  } else {
    body += area;
  }
}

void Read_Part(Statement& statement, Draft& draft) {
  const MessageDef* message = Find_Message(statement.Short());
  if (message == nullptr) throw StatementFailure{RuntimeError::InvalidStatement};

  std::optional<AreaGuard> guard;
  if (message->beforeSend) {
    guard.emplace(*message);
    if (Run_Code(message->beforeSend) != ControlCode::None) {
      throw StatementFailure{RuntimeError::SendRefused};
    }
  }
  if (draft.body.empty()) draft.sealing = Sealing_Of(*message);
  draft.priority =
      std::min(draft.priority, message->priority != 0 ? message->priority : kDefaultPriority);

  const size_t start = Begin_Part(draft.body, message->number);
  if (statement.CodeFlag()) {
    const Value value = statement.Any();
    draft.body.append(value.bytes, std::min<size_t>(value.headerLength, value.bytes.size()));
  } else {
    Append_Area(draft.body, *message);
  }
  End_Part(draft.body, start);
}

NodeCode Destination_Code(std::string_view element) {
  return Trim_Right(Until_Nul(element)) == "$" ? kServerCode : Node_Code_From_Text(element);
}

void Read_Destination_Group(Statement& statement, Draft& draft) {
  draft.lastTag =
      statement.FlaggedText().value_or(std::string(kDestinationTag)).substr(0, kTagSize);
  const Value array = statement.Array();
  const ElementList list(array);
  if (draft.lastTag == kDestinationTag) {
    for (size_t i = 0; i < list.Count(); ++i)
      draft.destinations.push_back(Destination_Code(list[i]));
  } else {
    draft.extension += Tagged_List(draft.lastTag, list.width, list.bytes);
    draft.lastList = list.bytes;
  }
}

void Trace_Draft(const Draft& draft) {
  std::string codes;
  for (const NodeCode code : draft.destinations) codes += Node_Code_Text(code);
  // The message may carry on what a peer sent, controls and all.
  Log_Append({LogItem::Bracketed("MENSAJE = "), LogItem::Raw(codes), LogItem::Outside(draft.body),
              LogItem::Outside(draft.extension)});
}

StatementResult Mens_Send(Statement& statement) {
  Draft draft;
  while (statement.CodeFlag()) Read_Part(statement, draft);
  while (statement.Accept(kDestinationGroup)) Read_Destination_Group(statement, draft);
  if (statement.CodeFlag()) draft.priority = static_cast<Priority>(statement.Short());

  if (Log_Wants(LogDetailFlags::Messages)) Trace_Draft(draft);
  if (draft.lastTag == kFixTag) {
    Call_If_Set(Message_Hooks().sendFixMessage, draft.lastList, draft.body);
  } else if (draft.lastTag != kSpreadsheetTag) {
    NET_Send_Message(
        {draft.destinations, draft.body, draft.priority, draft.extension, draft.sealing});
  }
  return kGoOn;
}

StatementResult Restore_Saved_Area(Statement&) {
  lastSaved.Restore();
  return kGoOn;
}

}  // namespace

void Install_Send_Statements() {
  Register_Statements({
      {Opcode::Send, "ENVIAR", Mens_Send},
      {Opcode::KeepMessage, "GUARDAR MENSAJE", Restore_Saved_Area},
  });
}

}  // namespace kiv

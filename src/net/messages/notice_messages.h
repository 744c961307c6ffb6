// What the run-time tells its own program, and the local nodes, by way of messages. Any thread may
// call; nothing is told while the network is stopped. The bodies are in docs/protocol.md.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/record_change.h"
#include "net/transport/node_code.h"

namespace kiv {

// Kinds of text with a meaning of their own. Any other is logged with its number.
inline constexpr uint16_t kAlertText = 7;
inline constexpr uint16_t kFixSequenceText = 8;
inline constexpr uint16_t kErrorRecordText = 9;

// A kind below 4 reaches the program as message 000; the others go to the error log.
void Mens_Post_Text(std::string_view nodeName, uint16_t kind, std::string_view text);
void Mens_Post_Error_Text(NodeCode code, uint16_t kind, std::string_view text);

enum class SignalTarget : uint16_t { Packing = 0, Solver = 1 };
void Mens_Post_Signal(SignalTarget target, uint16_t value, std::string_view text);

// Kind 0 makes the event with that index occur; the others are changes of a record.
inline constexpr uint8_t kProgramEventKind = 0;
void Mens_Broadcast_Record_Event(uint16_t eventIndex, uint8_t kind, uint16_t file, uint32_t record);

// The wire tells a change of a record as 1 added, 2 rewritten, 3 deleted, which is not the order of
// our own operations; any other passes as it is.
uint8_t Record_Event_Kind(RecordChangeOp change);
RecordChangeOp Record_Event_Change(uint8_t kind);

// Messages 998 and 997. `record` is a transfer agent's, all 428 bytes.
void Mens_Post_Agent_Notice(int32_t code, std::string_view record);
void Mens_Post_Report_Notice(std::string_view first, std::string_view second,
                             std::string_view third);

void Mens_Child_Ended(int32_t process);

}  // namespace kiv

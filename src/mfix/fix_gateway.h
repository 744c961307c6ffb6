// The entry points of the FIX gateway. This run-time carries no FIX engine: no session ever
// exists, and every attempt to start or use one says so in the trace log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kiv {

// Makes the run-time apply, and remove, QZ_FIX_LOG, QZ_FIX and QZ_FIX_MPS.
void Install_Fix_Gateway();

// Each takes the value of QZ_FIX, writes one error line and answers false: nothing was started.
bool Fix_Start_Server(std::string_view setting);
bool Fix_Start_Server_Default(std::string_view setting);
bool Fix_Start_Client(std::string_view setting);
bool Fix_Start_Client_Default(std::string_view setting);

// These act on the running sessions, of which there are none.
inline void Fix_Stop_Session(std::string_view /*sessions*/) {}
inline void Fix_Set_Rate(int /*messagesPerSecond*/) {}
inline void Fix_Log_Setup(std::string_view /*setting*/) {}
inline void Fix_Set_Last_Sent_Seq(std::string_view /*text*/) {}

constexpr int kNoFixSessionAnswered = 1;
int Fix_Sessions_Query(std::string_view question, std::string& answer);

// FIX field number to item number of a message definition. Always empty.
using FixFieldMap = std::map<uint32_t, uint16_t>;
inline FixFieldMap Make_Fix_Map() { return {}; }

// Writes the error line for a message that was meant to leave through a FIX session.
void Fix_Report_No_Session();

bool Is_Header_Trailer_Field(uint32_t fieldNumber);

}  // namespace kiv

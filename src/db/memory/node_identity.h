// What this program's server has given it for naming the records that it adds to shared tables.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace kiv {

struct NumberRange {
  uint32_t lower = 0;
  uint32_t upper = std::numeric_limits<uint32_t>::max();
};

// `served` bounds record numbers and auto numbers; `nodeWord` is the top of every record id.
void Set_Node_Identity(NumberRange served, uint16_t nodeWord, uint32_t identity);
NumberRange Served_Range();
uint16_t Get_Node_Word();
uint16_t Get_Node_Word_High();  // the high half of the identity

// Asks whether to cancel the program, and returns only when the answer is no.
void Report_Codes_Exhausted(std::string_view fileName, NumberRange range);

}  // namespace kiv

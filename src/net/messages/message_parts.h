// The body of a program's message: parts, each with its number in front and its length behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/net_message_numbers.h"

namespace kiv {

// Nothing unless the body begins with three digits.
std::optional<int> Message_Number(std::string_view body);

// A part's data goes between these two. The first answers what the second needs.
size_t Begin_Part(std::string& body, int number);
void End_Part(std::string& body, size_t start);

struct MessagePart {
  int number = 0;
  std::string_view data;
};

// The parts of a body whose first number has been cut off, last part first. What no fitting trailer
// accounts for is the first part's data.
std::vector<MessagePart> Split_Parts(int firstNumber, std::string_view rest);

}  // namespace kiv

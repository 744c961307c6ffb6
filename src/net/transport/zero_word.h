// Zero-word suppression: a packet without its all-zero 8-byte words. See docs/protocol.md.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// Each replaces its second argument. Encoding fails for a packet of more than 2048 bytes, decoding
// for a body that claims more or lacks words.
bool Zero_Word_Encode(std::string_view packet, std::string& body);
bool Zero_Word_Decode(std::string_view body, std::string& packet);

}  // namespace kiv

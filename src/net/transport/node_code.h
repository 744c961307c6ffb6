// The name of a node: four characters in reading order, or an IPv4 address in network order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/base/text.h"

namespace kiv {

using NodeCode = uint32_t;

// The first four characters; a shorter text is filled with zeros.
constexpr NodeCode Node_Code_From_Text(std::string_view text) {
  NodeCode code = 0;
  for (size_t i = 0; i < sizeof code && i < text.size(); ++i) {
    code |= NodeCode{static_cast<uint8_t>(text[i])} << 8 * i;
  }
  return code;
}

constexpr char Node_Code_Char(NodeCode code, int index) {
  return static_cast<char>(code >> 8 * index);
}

// The program's own server.
inline constexpr NodeCode kServerCode = Node_Code_From_Text("ME00");

// Every other code names a server.
constexpr bool Is_Local_Node(NodeCode code) {
  return Is_Digit(Node_Code_Char(code, 0)) && Is_Digit(Node_Code_Char(code, 3));
}

// A gateway, behind which there are clients.
constexpr bool Is_Peer_Code(NodeCode code) { return Node_Code_Char(code, 0) == '9'; }

// Always four bytes.
std::string Node_Code_Text(NodeCode code);
// For a log line: a zero byte is '?', and any other that is not printable ASCII is written as
// "\xHH", since a link that has not been named yet has the first bytes that its peer sent.
std::string Node_Code_Shown(NodeCode code);
// The same for the bytes of a code as they stand.
std::string Escaped_Code_Text(std::string_view text);

// "10.1.2.3"
std::string Dotted_Address(uint32_t address);

// "$" is the server, "10.1.2.3" that address, "@host" the host's address (0 when it has none), and
// any other name its first four characters. A host name is looked up on the calling thread.
NodeCode NET_Node_Code(std::string_view name);

// The first IPv4 address of a host name or dotted text; 0 when there is none.
uint32_t Resolve_Host(std::string_view host);

}  // namespace kiv

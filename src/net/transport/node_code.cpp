#include "net/transport/node_code.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>

#include <charconv>

#include "platform/bytes.h"
#include "qz/base/log_item.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

uint32_t Parse_Dotted_Address(std::string_view text) {
  uint32_t address = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string_view digits = Get_Token(text, '.', i);
    unsigned number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    address |= (number & 0xFF) << 8 * i;
  }
  return address;
}

}  // namespace

std::string Node_Code_Text(NodeCode code) { return ByteWriter().U32(code).Take(); }

std::string Escaped_Code_Text(std::string_view text) { return Escape_Unprintable(text); }

std::string Node_Code_Shown(NodeCode code) {
  return Escaped_Code_Text(Replace_Char_All(Node_Code_Text(code), 0, '?'));
}

std::string Dotted_Address(uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address & 0xFF, address >> 8 & 0xFF, address >> 16 & 0xFF,
                     address >> 24);
}

NodeCode NET_Node_Code(std::string_view name) {
  name = Until_Nul(name);
  if (name.empty()) return 0;
  if (name.front() == '$') return kServerCode;
  if (name.front() == '@') return Resolve_Host(name.substr(1));
  if (Is_Digit(name.front()) && name.find('.') != std::string_view::npos) {
    return Parse_Dotted_Address(name);
  }
  return Node_Code_From_Text(name);
}

uint32_t Resolve_Host(std::string_view host) {
  addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(Trim(host)).c_str(), nullptr, &wanted, &found) != 0) return 0;
  const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

}  // namespace kiv

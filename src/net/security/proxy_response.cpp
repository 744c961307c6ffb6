#include "net/security/proxy_response.h"

#include <charconv>

#include "qz/base/text.h"
#include "qz/base/text_compare.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

template <typename Number>
std::optional<Number> Leading_Number(std::string_view text) {
  Number number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  return result.ec == std::errc() ? std::optional(number) : std::nullopt;
}

}  // namespace

ProxyResponse ProxyResponse::Parse(std::string_view head) {
  ProxyResponse response;
  if (!head.starts_with("HTTP/")) return response;
  response.status = Leading_Number<int>(Get_Token(head, ' ', 1)).value_or(0);

  bool hasUnknownLength = false;
  for (const std::string_view line : Split_Text(head, '\n')) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = Lower_Copy(line.substr(0, colon));
    const std::string_view value = Trim_White(line.substr(colon + 1));
    if (name == "proxy-authenticate") {
      const std::string_view scheme = Copy_Until_Char(value, ' ');
      response.offers.push_back(
          {std::string(scheme), std::string(Trim(value.substr(scheme.size())))});
    } else if (name == "content-length") {
      response.contentLength = Leading_Number<size_t>(value);
    } else if (name == "transfer-encoding") {
      hasUnknownLength = true;
    } else if (name == "connection" || name == "proxy-connection") {
      response.keepsAlive |= Equal_No_Case(value, "keep-alive");
      response.asksToClose |= Equal_No_Case(value, "close") && head.starts_with("HTTP/1.1");
    }
  }
  // Without knowing where the body ends, the connection cannot be used again.
  if (hasUnknownLength || response.asksToClose) response.keepsAlive = false;
  return response;
}

const ProxyResponse::Offer* ProxyResponse::FindOffer(std::string_view scheme) const {
  for (const Offer& offer : offers) {
    if (Equal_No_Case(offer.scheme, scheme)) return &offer;
  }
  return nullptr;
}

}  // namespace kiv

// HTTP Digest authentication (RFC 2617) for a CONNECT request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct DigestChallenge {
  std::string realm;
  std::string nonce;
  std::optional<std::string> opaque;
  bool stale = false;  // the password was right and the nonce too old
  bool session = false;
  bool qop = false;

  // Nothing without a nonce.
  static std::optional<DigestChallenge> Parse(std::string_view parameters);
};

// What follows "Digest " in the header. Each challenge is answered once.
std::string Digest_Answer(const DigestChallenge& challenge, std::string_view user,
                          std::string_view password, std::string_view uri,
                          std::string_view clientNonce);

}  // namespace kiv

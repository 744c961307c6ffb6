/*
 * Reads a proxy's Digest challenge and computes the matching answer with MD5. Parse collects the
 * parameters that matter, and Digest_Answer hashes them with the login and the request, then
 * writes the header value.
 */
#include "net/security/proxy_digest.h"

#include <fmt/format.h>

#include "qz/base/crypto/digest.h"
#include "qz/base/text.h"
#include "qz/base/text_compare.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

// Goes into both the hash and the nc parameter, which must agree. It is fixed at one because a
// nonce is used for a single answer.
constexpr std::string_view kNonceCount = "00000001";

template <typename... Parts>
std::string Hash_Joined(const Parts&... parts) {
  const std::string_view all[] = {parts...};
  return Hex_Encode(Md5_Digest(fmt::format("{}", fmt::join(all, ":"))));
}

// Nothing in the text can end the value or the header line.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c != '\r' && c != '\n') quoted += c;
  }
  return quoted + '"';
}

// Takes one value off the front of the cursor. A bare value ends before the next comma; a quoted
// one may contain commas, and a backslash makes the next character literal. From "a\"b", x it
// returns a"b and leaves the comma. Without a closing quote the rest is the value.
std::string Read_Value(std::string_view& cursor) {
  cursor = Skip_Blanks(cursor);
  if (!cursor.starts_with('"')) {
    const std::string_view bare = Copy_Until_Char(cursor, ',');
    cursor.remove_prefix(bare.size());
    return std::string(Trim(bare));
  }
  std::string value;
  size_t at = 1;
  for (; at < cursor.size() && cursor[at] != '"'; ++at) {
    if (cursor[at] == '\\' && at + 1 < cursor.size()) ++at;
    value += cursor[at];
  }
  cursor.remove_prefix(std::min(at + 1, cursor.size()));
  return value;
}

bool Lists_Auth(std::string_view qopList) {
  for (const std::string_view qop : Split_Text(qopList, ',')) {
    if (Equal_No_Case(Trim(qop), "auth")) return true;
  }
  return false;
}

}  // namespace

std::optional<DigestChallenge> DigestChallenge::Parse(std::string_view parameters) {
  DigestChallenge challenge;
  for (size_t equals; (equals = parameters.find('=')) != std::string_view::npos;) {
    // The comma left by the previous value is still in front of the name and is stripped here.
    // Each round removes at least the equals sign, so the loop ends. A repeated name overwrites
    // the earlier value.
    const std::string name = Lower_Copy(Trim(Skip_Chars_In(parameters.substr(0, equals), " \t,")));
    parameters.remove_prefix(equals + 1);
    const std::string value = Read_Value(parameters);
    if (name == "realm") challenge.realm = value;
    if (name == "nonce") challenge.nonce = value;
    if (name == "opaque") challenge.opaque = value;
    if (name == "stale") challenge.stale = Equal_No_Case(value, "true");
    if (name == "algorithm") challenge.session = Equal_No_Case(value, "MD5-sess");
    if (name == "qop") challenge.qop = Lists_Auth(value);
  }
  if (challenge.nonce.empty()) return std::nullopt;
  return challenge;
}

// The uri must be the target of the CONNECT line, because the proxy hashes the request it
// received.
std::string Digest_Answer(const DigestChallenge& challenge, std::string_view user,
                          std::string_view password, std::string_view uri,
                          std::string_view clientNonce) {
  std::string secret = Hash_Joined(user, challenge.realm, password);
  // The session variant binds the login hash to both nonces.
  if (challenge.session) secret = Hash_Joined(secret, challenge.nonce, clientNonce);
  const std::string request = Hash_Joined("CONNECT", uri);
  // Without qop the proxy expects the shorter form, with neither count nor client nonce.
  const std::string response = challenge.qop ? Hash_Joined(secret, challenge.nonce, kNonceCount,
                                                           clientNonce, "auth", request)
                                             : Hash_Joined(secret, challenge.nonce, request);

  std::string answer =
      fmt::format("username={}, realm={}, nonce={}, uri={}, response={}, algorithm={}",
                  Quoted(user), Quoted(challenge.realm), Quoted(challenge.nonce), Quoted(uri),
                  Quoted(response), Quoted(challenge.session ? "MD5-sess" : "MD5"));
  if (challenge.opaque) answer += ", opaque=" + Quoted(*challenge.opaque);
  if (challenge.qop) {
    answer += fmt::format(", cnonce={}, nc={}, qop=\"auth\"", Quoted(clientNonce), kNonceCount);
  }
  return answer;
}

}  // namespace kiv

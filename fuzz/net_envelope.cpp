// Envelopes, and the other things that the security layer reads: RSA blocks and a proxy's answers.

#include <cstdint>
#include <cstdlib>

#include "net/security/envelope.h"
#include "net/security/proxy_digest.h"
#include "net/security/proxy_response.h"
#include "net/security/rsa.h"
#include "platform/bytes.h"

// Hands the bytes to the opening of three envelope types, a seal and open round trip, the RSA
// unwrapping and the proxy parsers. It aborts if opening makes a message longer, if the round trip
// does not return the same bytes, or if a digest answer holds a line break. The first byte is an
// offset and the rest is the message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ByteReader input({reinterpret_cast<const char*>(data), std::min<size_t>(size, UINT16_MAX)});
  const size_t start = input.U8();
  const std::string_view bytes = input.Rest();

  for (const EnvelopeType type :
       {EnvelopeType::Optional, EnvelopeType::Keyed, EnvelopeType::Frame}) {
    std::string buffer(bytes);
    OpenMessage(buffer, type, start);
    if (buffer.size() > bytes.size()) std::abort();
  }

  std::string sealed(bytes);
  // Sealing gets an offset within the message: 200 with 50 bytes becomes 50. The openings above
  // take it uncapped, so offsets past the end are tried too.
  const size_t clear = std::min(start, bytes.size());
  SealMessage(0, sealed, EnvelopeType::Keyed, clear);
  if (!OpenMessage(sealed, EnvelopeType::Keyed, clear) || sealed != bytes) std::abort();

  // The exponent 1 lets the input reach the padding.
  const RsaKey identity{std::string(kRsaBlockSize, '\xFF'), "\1"};
  Rsa_Unwrap(identity, RsaBlockType::Signature, bytes.substr(0, kRsaBlockSize));
  Rsa_Unwrap(identity, RsaBlockType::Encryption, bytes.substr(0, kRsaBlockSize));

  ProxyResponse::Parse("HTTP/" + std::string(bytes));
  if (const auto challenge = DigestChallenge::Parse(bytes)) {
    const std::string answer = Digest_Answer(*challenge, "user", "password", "host:1", "nonce");
    // A line break would end the HTTP header line early.
    if (answer.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  return 0;
}

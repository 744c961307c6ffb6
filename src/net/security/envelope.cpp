/*
 * Hides the end of a buffer behind a fresh IDEA key and restores it again. SealMessage draws the
 * key, enciphers the padded content in place and puts a header in front. OpenMessage walks the
 * same fields in the same order, so Header and OpenMessage have to change together. In a keyed
 * header the key is signed and then enciphered with RSA, for which Keys_For supplies the keys.
 * Otherwise it stands in the header as it is.
 */
#include "net/security/envelope.h"

#include <algorithm>

#include "net/security/key_file_store.h"
#include "platform/bytes.h"
#include "platform/environment.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/crypto/idea.h"

namespace kiv {
namespace {

constexpr uint16_t kOptionalMagic = 0xEAEB;
constexpr uint16_t kKeyedMagic = 0xEBEA;

// The session key is followed by a copy of two of its bytes.
constexpr size_t kCheckOffset = 2;
constexpr size_t kCheckSize = 2;
constexpr size_t kCheckedKeySize = kIdeaKeySize + kCheckSize;

// The signature is too long to be enciphered whole, so its end travels beside the block.
constexpr size_t kSignatureTailSize = 4;
constexpr size_t kWrappedKeySize = kRsaBlockSize + kSignatureTailSize;

// Rounds up to whole cipher blocks. With blocks of 8 bytes, 13 becomes 16, while 16 and 0 stay as
// they are.
size_t Padded(size_t length) {
  return (length + kIdeaBlockSize - 1) / kIdeaBlockSize * kIdeaBlockSize;
}

IdeaKey Session_Key(std::string_view checkedKey) {
  IdeaKey key;
  checkedKey.copy(key.data(), key.size());
  return key;
}

// The size is compared first, so the empty result of a failed Unwrap_Key stops here and substr
// cannot throw. After that, bytes 2 and 3 must equal the last two.
bool Passes_Check(std::string_view checkedKey) {
  return checkedKey.size() == kCheckedKeySize &&
         checkedKey.ends_with(checkedKey.substr(kCheckOffset, kCheckSize));
}

// Signs with the own private key, then enciphers all but the last four bytes of the signature for
// the receiver. Unwrap_Key undoes the two steps in reverse order.
std::optional<std::string> Wrap_Key(const KeyPair& keys, std::string_view checkedKey) {
  constexpr size_t kHeadSize = kRsaBlockSize - kSignatureTailSize;
  const auto signature = Rsa_Wrap(keys.ownPrivate, RsaBlockType::Signature, checkedKey);
  if (!signature) return std::nullopt;
  const auto block =
      Rsa_Wrap(keys.theirPublic, RsaBlockType::Encryption, signature->substr(0, kHeadSize));
  if (!block) return std::nullopt;
  return *block + signature->substr(kHeadSize);
}

// Empty when it cannot be done.
std::string Unwrap_Key(uint32_t senderId, std::string_view wrapped) {
  // The sender must be listed here too, because its public key undoes the signature.
  const std::optional<KeyPair> keys = Keys_For(senderId);
  if (!keys || wrapped.size() != kWrappedKeySize) return {};
  auto signature =
      Rsa_Unwrap(keys->ownPrivate, RsaBlockType::Encryption, wrapped.substr(0, kRsaBlockSize));
  if (!signature) return {};
  *signature += wrapped.substr(kRsaBlockSize);
  return Rsa_Unwrap(keys->theirPublic, RsaBlockType::Signature, *signature).value_or("");
}

std::string Header(EnvelopeType type, uint32_t destinationKeyId, uint16_t length,
                   std::string_view checkedKey) {
  ByteWriter header;
  if (type == EnvelopeType::Frame) return header.U16(length).Bytes(checkedKey).Take();

  header.U16(type == EnvelopeType::Keyed ? kKeyedMagic : kOptionalMagic);
  const auto keys = type == EnvelopeType::Keyed ? Keys_For(destinationKeyId) : std::nullopt;
  // An id of zero tells OpenMessage that the bare key follows, so an own id of zero cannot
  // announce a wrapped one.
  if (const auto wrapped = keys && keys->ownId != 0 ? Wrap_Key(*keys, checkedKey) : std::nullopt) {
    return header.U32(keys->ownId).U16(length).Bytes(*wrapped).Take();
  }
  return header.U32(0).U16(length).Bytes(checkedKey).Take();
}

}  // namespace

size_t SealMessage(uint32_t destinationKeyId, std::string& buffer, EnvelopeType type,
                   size_t start) {
  if (type == EnvelopeType::Optional && !environment::Get("CRYPT")) return 0;
  start = std::min(start, buffer.size());
  const size_t length = buffer.size() - start;

  std::string checkedKey = Secure_Random_Bytes(kIdeaKeySize);
  checkedKey += checkedKey.substr(kCheckOffset, kCheckSize);
  // The length in the header is the one before padding, and OpenMessage cuts the zeros off by it.
  // In a Frame, 13 bytes become 2 + 18 + 16 = 36, so the growth is 23.
  buffer.resize(start + Padded(length));
  Idea_Encipher(Session_Key(checkedKey), std::span(buffer).subspan(start));
  buffer.insert(start, Header(type, destinationKeyId, static_cast<uint16_t>(length), checkedKey));
  return buffer.size() - start - length;
}

bool OpenMessage(std::string& buffer, EnvelopeType type, size_t start) {
  start = std::min(start, buffer.size());
  ByteReader reader(std::string_view(buffer).substr(start));
  uint32_t senderId = 0;
  if (type != EnvelopeType::Frame) {
    const uint16_t magic = reader.U16();
    if (type == EnvelopeType::Optional && magic != kOptionalMagic) return true;
    const uint32_t statedId = reader.U32();
    if (magic == kKeyedMagic) senderId = statedId;
  }
  const size_t length = reader.U16();
  const std::string checkedKey = senderId != 0 ? Unwrap_Key(senderId, reader.Bytes(kWrappedKeySize))
                                               : std::string(reader.Bytes(kCheckedKeySize));
  // Taken before the content is read, since a failed envelope yields no more zeros than there were
  // bytes left.
  const size_t available = reader.Remaining();
  std::string content(reader.Bytes(Padded(length)));

  const bool opens = reader.Ok() && Passes_Check(checkedKey);
  if (opens) {
    Idea_Decipher(Session_Key(checkedKey), content);
    content.resize(length);
  } else {
    content.assign(std::min(length, available), '\0');
  }
  // Only the bytes read are replaced, so whatever follows the envelope moves up behind the
  // content.
  buffer.replace(start, reader.Position(), content);
  return opens;
}

}  // namespace kiv

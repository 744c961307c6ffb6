#include "net/security/rsa.h"

#include "net/security/openssl_handles.h"
#include "qz/base/crypto/digest.h"

namespace kiv {
namespace {

// 00, the type, the padding, 00.
constexpr size_t kMarkerBytes = 3;

const unsigned char* Unsigned(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

OpenSslPtr<BIGNUM> From_Little_Endian(std::string_view bytes) {
  return OpenSslPtr<BIGNUM>(BN_lebin2bn(Unsigned(bytes), static_cast<int>(bytes.size()), nullptr));
}

std::optional<std::string> Raise(const RsaKey& key, std::string_view block) {
  const OpenSslPtr<BIGNUM> modulus = From_Little_Endian(key.modulus);
  const OpenSslPtr<BIGNUM> exponent = From_Little_Endian(key.exponent);
  const OpenSslPtr<BIGNUM> base(
      BN_bin2bn(Unsigned(block), static_cast<int>(block.size()), nullptr));
  const OpenSslPtr<BIGNUM> power(BN_new());
  const OpenSslPtr<BN_CTX> context(BN_CTX_new());
  if (!modulus || !exponent || !base || !power || !context) return std::nullopt;
  if (BN_num_bytes(modulus.get()) != kRsaBlockSize || !BN_is_odd(modulus.get()) ||
      BN_cmp(base.get(), modulus.get()) >= 0 ||
      !BN_mod_exp_mont_consttime(power.get(), base.get(), exponent.get(), modulus.get(),
                                 context.get(), nullptr)) {
    return std::nullopt;
  }
  std::string result(kRsaBlockSize, '\0');
  BN_bn2binpad(power.get(), reinterpret_cast<unsigned char*>(result.data()), kRsaBlockSize);
  return result;
}

std::string Padding(RsaBlockType type, size_t size) {
  if (type == RsaBlockType::Signature) return std::string(size, '\xFF');
  std::string padding;
  while (padding.size() < size) {
    padding += Secure_Random_Bytes(size - padding.size());
    std::erase(padding, '\0');
  }
  return padding;
}

}  // namespace

std::optional<std::string> Rsa_Wrap(const RsaKey& key, RsaBlockType type, std::string_view data) {
  if (data.size() + kMarkerBytes >= kRsaBlockSize) return std::nullopt;
  std::string block = {'\0', static_cast<char>(type)};
  block += Padding(type, kRsaBlockSize - kMarkerBytes - data.size());
  block += '\0';
  block += data;
  return Raise(key, block);
}

std::optional<std::string> Rsa_Unwrap(const RsaKey& key, RsaBlockType type,
                                      std::string_view block) {
  constexpr size_t kPaddingStart = 2;
  const std::optional<std::string> padded = Raise(key, block);
  if (!padded || (*padded)[0] != '\0' || (*padded)[1] != static_cast<char>(type)) {
    return std::nullopt;
  }
  const size_t end = type == RsaBlockType::Signature
                         ? padded->find_first_not_of('\xFF', kPaddingStart)
                         : padded->find('\0', kPaddingStart);
  if (end == std::string::npos || end == kPaddingStart || (*padded)[end] != '\0') {
    return std::nullopt;
  }
  return padded->substr(end + 1);
}

}  // namespace kiv

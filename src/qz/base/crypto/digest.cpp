#include "qz/base/crypto/digest.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace kiv {
namespace {

unsigned char* Unsigned(std::string& bytes) {
  return reinterpret_cast<unsigned char*>(bytes.data());
}

const unsigned char* Unsigned(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

std::string Digest(const EVP_MD* algorithm, std::string_view bytes) {
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned size = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), Unsigned(digest), &size, algorithm, nullptr)) {
    return {};
  }
  digest.resize(size);
  return digest;
}

}  // namespace

std::string Sha1_Digest(std::string_view bytes) { return Digest(EVP_sha1(), bytes); }

std::string Md5_Digest(std::string_view bytes) { return Digest(EVP_md5(), bytes); }

std::string Secure_Random_Bytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(Unsigned(bytes), static_cast<int>(count)) != 1) {
    throw std::runtime_error("the system has no source of random bytes");
  }
  return bytes;
}

std::string Hex_Encode(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) text += fmt::format("{:02x}", byte);
  return text;
}

std::string Base64_Encode(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  text.resize(EVP_EncodeBlock(Unsigned(text), Unsigned(bytes), static_cast<int>(bytes.size())));
  return text;
}

std::optional<std::string> Base64_Decode(std::string_view text) {
  std::string bytes(text.size(), '\0');
  const int size = EVP_DecodeBlock(Unsigned(bytes), Unsigned(text), static_cast<int>(text.size()));
  // The library counts each '=' as a byte.
  const int padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  if (size < padding) return std::nullopt;
  bytes.resize(size - padding);
  return bytes;
}

}  // namespace kiv

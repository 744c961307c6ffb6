#include "qz/base/crypto/idea.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/environment.h"

namespace kiv {
namespace {

// Stored passwords depend on it: it must never change.
constexpr std::string_view kDefaultKeyPattern =
    "\x6B\xD2\x17\x8E\x45\xF9\x30\xAC\x5D\xE3\x92\x28\xC7\x74\x0B\xB1";
static_assert(kDefaultKeyPattern.size() == kIdeaKeySize);

// The library refuses these calls only when it lacks the cipher or memory. Going on would leave
// secrets in the clear.
void Require(gcry_error_t error) {
  if (error != 0) throw std::runtime_error(std::string("IDEA: ") + gcry_strerror(error));
}

class Cipher {
 public:
  Cipher(const IdeaKey& key, int mode) {
    [[maybe_unused]] static const char* const initialised = gcry_check_version(nullptr);
    Require(gcry_cipher_open(&handle_, GCRY_CIPHER_IDEA, mode, 0));
    Require(gcry_cipher_setkey(handle_, key.data(), key.size()));
    if (mode == GCRY_CIPHER_MODE_CBC) {
      Require(gcry_cipher_setiv(handle_, key.data(), kIdeaBlockSize));
    }
  }
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;
  ~Cipher() { gcry_cipher_close(handle_); }

  void Encipher(std::span<char> bytes) {
    Require(gcry_cipher_encrypt(handle_, bytes.data(), bytes.size(), nullptr, 0));
  }
  void Decipher(std::span<char> bytes) {
    Require(gcry_cipher_decrypt(handle_, bytes.data(), bytes.size(), nullptr, 0));
  }

 private:
  gcry_cipher_hd_t handle_ = nullptr;
};

std::span<char> Whole_Units(std::span<char> bytes, size_t unit) {
  return bytes.first(bytes.size() - bytes.size() % unit);
}

}  // namespace

void Idea_Encipher(const IdeaKey& key, std::span<char> bytes) {
  if (bytes.size() < kIdeaBlockSize) return;
  Cipher(key, GCRY_CIPHER_MODE_CBC).Encipher(Whole_Units(bytes, kIdeaBlockSize));
}

void Idea_Decipher(const IdeaKey& key, std::span<char> bytes) {
  if (bytes.size() < kIdeaBlockSize) return;
  Cipher(key, GCRY_CIPHER_MODE_CBC).Decipher(Whole_Units(bytes, kIdeaBlockSize));
}

void Idea_Encipher_Block(const IdeaKey& key, std::span<char, kIdeaBlockSize> block) {
  Cipher(key, GCRY_CIPHER_MODE_ECB).Encipher(block);
}

IdeaKey Idea_Key_From_Text(std::string_view text) {
  std::string pattern = environment::Get("QZKEYPATTERN").value_or("");
  if (pattern.empty()) pattern = kDefaultKeyPattern;
  IdeaKey key{};
  pattern.copy(key.data(), key.size());
  for (size_t i = 0; i < text.size(); ++i) key[i % key.size()] ^= text[i];
  return key;
}

void PassphraseCipher(bool encipher, std::string_view passphrase, std::span<char> bytes) {
  const auto transform = encipher ? Idea_Encipher : Idea_Decipher;
  transform(Idea_Key_From_Text(passphrase), Whole_Units(bytes, kIdeaKeySize));
}

}  // namespace kiv

// The program's own RSA keys and the public keys of its correspondents. Any thread may call. The
// files are described in docs/protocol.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/security/rsa.h"

namespace kiv {

// Programs see these numbers.
enum class KeyFileStatus : int16_t {
  Opened = 0,
  CannotWrite = 5,
  CannotOpen = 6,  // the keys in use stay
  CannotRead = 9,
  WrongPassphrase = 10,
  NoKey = 11,
};

// Takes the program's keys from the file (a program path). When the next key's date has come it
// becomes the current one, in the file too; with a new passphrase the file is enciphered anew.
KeyFileStatus OpenKeyFile(std::string_view fileName, uint32_t keyId, std::string_view passphrase,
                          std::optional<std::string_view> newPassphrase = std::nullopt);

// Adds the file's entries, at most ten in all. False when it cannot be read.
bool LoadKeyList(std::string_view fileName);

// 80 bytes on the current key (0), the next (1) or an entry of the list (2 and up, newest first);
// zeros when there is none.
std::string GetKeyInfo(size_t index);

void KeyFileStore_Clear();

struct KeyPair {
  uint32_t ownId;
  RsaKey ownPrivate;
  RsaKey theirPublic;
};

// Nothing unless the key file is open and the correspondent is listed.
std::optional<KeyPair> Keys_For(uint32_t correspondentId);

}  // namespace kiv

/*
 * Keeps the program's current and next key blocks and the list of correspondents' public keys in
 * one store, guarded by one mutex. OpenKeyFile fills the blocks from an enciphered file and moves
 * the next key up when its date has come. LoadKeyList fills the list independently of that.
 * Keys_For joins the current block with one list entry, so it needs both to have been loaded. The
 * helpers that touch the store take no lock themselves and rely on their caller holding it.
 */
#include "net/security/key_file_store.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <mutex>
#include <tuple>

#include "platform/bytes.h"
#include "platform/file.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/crypto/idea.h"
#include "qz/base/local_time.h"
#include "qz/base/number_text.h"

namespace kiv {
namespace {

constexpr size_t kBlockSize = 1600;
// The blocks fill bytes 0 to 1599 and 2000 to 3599. The 400 bytes between them are carried over
// unchanged when the file is rewritten.
constexpr size_t kNextBlockOffset = 2000;

// Within a block.
constexpr size_t kFieldsOffset = 8;
constexpr size_t kModulusOffset = 16;
constexpr size_t kPublicExponentOffset = 280;
constexpr size_t kPrivateExponentOffset = 544;
constexpr size_t kNumberSize = 72;

constexpr size_t kShortExponentSize = 4;
constexpr size_t kLongestKeyList = 10;
constexpr size_t kKeyInfoSize = 80;

struct ListedKey {
  uint32_t id;
  RsaKey key;
};

struct KeyFileStore {
  std::mutex mutex;
  uint32_t ownId = 0;
  std::string current;  // both are empty unless the file is open
  std::string next;
  std::deque<ListedKey> list;

  // OPENSSL_cleanse is used because a compiler may drop an ordinary overwrite of memory that is
  // about to be released. The caller holds the mutex.
  void WipeBlocks() {
    for (std::string* block : {&current, &next}) {
      OPENSSL_cleanse(block->data(), block->size());
      block->clear();
    }
  }
} store;

// A valid block starts with the same four bytes twice. A wrong passphrase deciphers to noise,
// which passes about once in 2^32 times. The test for empty covers a closed file and keeps substr
// from throwing.
bool Is_Valid(std::string_view block) {
  return !block.empty() && block.substr(0, 4) == block.substr(4, 4);
}

// Characters beyond the length of an IDEA key make no difference to the result.
IdeaKey File_Key(std::string_view passphrase) {
  return Idea_Key_From_Text(passphrase.substr(0, kIdeaKeySize));
}

std::string Read_Block(std::string_view file, size_t offset, const IdeaKey& key) {
  std::string block(file.substr(offset, kBlockSize));
  Idea_Decipher(key, block);
  return block;
}

void Write_Block(std::string& file, size_t offset, std::string block, const IdeaKey& key) {
  Idea_Encipher(key, block);
  file.replace(offset, kBlockSize, block);
}

// The date is written DDMMYYYY.
bool Is_Due(std::string_view nextBlock) {
  const std::string_view date = nextBlock.substr(kFieldsOffset, 8);
  if (!Is_Valid(nextBlock) || !Is_Digit_String(date)) return false;
  const auto number = [&](size_t start, size_t end) {
    int value = 0;
    std::from_chars(date.data() + start, date.data() + end, value);
    return value;
  };
  const LocalDate today = Get_Date();
  return std::tuple(today.year, today.month, today.day) >=
         std::tuple(number(4, 8), number(2, 4), number(0, 2));
}

// Random bytes whose two leading copies differ, so Is_Due and GetKeyInfo see no key in it. Should
// the copies happen to match, flipping one bit parts them.
std::string Empty_Block() {
  std::string block = Secure_Random_Bytes(kBlockSize);
  if (Is_Valid(block)) block[0] ^= 1;
  return block;
}

// Expects the mutex held and the blocks wiped. It may leave blocks in the store when it fails, and
// OpenKeyFile then removes them.
KeyFileStatus Take_Keys(const fs::path& path, std::string file, std::string_view passphrase,
                        std::optional<std::string_view> newPassphrase) {
  if (file.size() < kBlockSize) return KeyFileStatus::CannotRead;
  const IdeaKey key = File_Key(passphrase);
  store.current = Read_Block(file, 0, key);
  if (!Is_Valid(store.current)) return KeyFileStatus::WrongPassphrase;
  if (file.size() < kNextBlockOffset + kBlockSize) return KeyFileStatus::CannotRead;
  store.next = Read_Block(file, kNextBlockOffset, key);

  const bool rotates = Is_Due(store.next);
  if (rotates) store.current = std::exchange(store.next, Empty_Block());
  // Read after the rotation, so it judges the block that will be in use. Four zero bytes at the
  // start pass Is_Valid but mean that there is no key.
  const bool hasKey = Load<uint32_t>(store.current.data()) != 0;
  const bool rekeys = hasKey && newPassphrase;
  if (rotates || rekeys) {
    // Both blocks are written with one key, because the next opening deciphers both with a single
    // passphrase. Without a key in the current block the new passphrase is ignored.
    const IdeaKey writingKey = rekeys ? File_Key(*newPassphrase) : key;
    Write_Block(file, 0, store.current, writingKey);
    Write_Block(file, kNextBlockOffset, store.next, writingKey);
    if (Replace_File(path, file) != WinError::None) return KeyFileStatus::CannotWrite;
  }
  return hasKey ? KeyFileStatus::Opened : KeyFileStatus::NoKey;
}

std::string Block_Info(std::string_view block) {
  ByteReader fields(block.substr(kFieldsOffset));
  const uint16_t first = fields.U16();
  const uint16_t second = fields.U16();
  ByteWriter info;
  // The fields are written back in another order, which turns the date from DDMMYYYY into
  // YYYYMMDD: "05032031" comes out as "20310305".
  info.U32(fields.U32()).U16(second).U16(first).U32(store.ownId);
  info.Bytes(block.substr(kModulusOffset, kRsaBlockSize));
  info.Bytes(block.substr(kPublicExponentOffset, kShortExponentSize));
  return info.Take();
}

}  // namespace

KeyFileStatus OpenKeyFile(std::string_view fileName, uint32_t keyId, std::string_view passphrase,
                          std::optional<std::string_view> newPassphrase) {
  const fs::path path = Native_Path(fileName);
  // Read before anything is wiped, so a file that cannot be opened leaves the store untouched.
  std::optional<std::string> file = Read_Whole_File(path);
  if (!file) return KeyFileStatus::CannotOpen;

  std::lock_guard lock(store.mutex);
  store.WipeBlocks();
  store.ownId = keyId;
  // The file is normally read-only even for its owner, and is writable just while Take_Keys may
  // replace it. The second call goes by path again, whatever the status.
  chmod(path.c_str(), S_IRUSR | S_IWUSR);
  const KeyFileStatus status = Take_Keys(path, std::move(*file), passphrase, newPassphrase);
  chmod(path.c_str(), S_IRUSR);
  if (status != KeyFileStatus::Opened) store.WipeBlocks();
  return status;
}

bool LoadKeyList(std::string_view fileName) {
  const std::optional<std::string> file = Read_Whole_File(Native_Path(fileName));
  if (!file) return false;
  std::lock_guard lock(store.mutex);
  ByteReader reader(*file);
  for (size_t count = 0; count < kLongestKeyList; ++count) {
    ListedKey entry{.id = reader.U32()};
    entry.key.modulus = reader.Bytes(kRsaBlockSize);
    entry.key.exponent = reader.Bytes(kShortExponentSize);
    // An id of zero or an incomplete entry ends the list, and the entries before it are kept.
    if (!reader.Ok() || entry.id == 0) break;
    // A known id gets its new key in place, even when the list is full. A new id goes to the
    // front, so a file with A, B, C leaves C, B, A.
    if (auto known = std::ranges::find(store.list, entry.id, &ListedKey::id);
        known != store.list.end()) {
      *known = std::move(entry);
    } else if (store.list.size() < kLongestKeyList) {
      store.list.push_front(std::move(entry));
    }
  }
  return true;
}

std::string GetKeyInfo(size_t index) {
  constexpr size_t kFirstListed = 2;
  std::lock_guard lock(store.mutex);
  if (index < kFirstListed) {
    const std::string& block = index == 0 ? store.current : store.next;
    if (Is_Valid(block)) return Block_Info(block);
  } else if (index - kFirstListed < store.list.size()) {
    const ListedKey& entry = store.list[index - kFirstListed];
    // Eight zero bytes stand where Block_Info puts the date, so both kinds of answer have the same
    // layout.
    return ByteWriter()
        .U64(0)
        .U32(entry.id)
        .Bytes(entry.key.modulus)
        .Bytes(entry.key.exponent)
        .Take();
  }
  return std::string(kKeyInfoSize, '\0');
}

void KeyFileStore_Clear() {
  std::lock_guard lock(store.mutex);
  store.WipeBlocks();
  store.list.clear();
}

// Returns the keys by value, so the caller can work with them after the lock is released and the
// store is cleared.
std::optional<KeyPair> Keys_For(uint32_t correspondentId) {
  std::lock_guard lock(store.mutex);
  const auto listed = std::ranges::find(store.list, correspondentId, &ListedKey::id);
  if (store.current.empty() || listed == store.list.end()) return std::nullopt;
  return KeyPair{store.ownId,
                 {store.current.substr(kModulusOffset, kNumberSize),
                  store.current.substr(kPrivateExponentOffset, kNumberSize)},
                 listed->key};
}

}  // namespace kiv

// Adds, rewrites, deletes, searches and walks of a keyed file, against a plain ordered map of what
// it should hold. Records and keys often end in zero bytes, and walks mix with other reads and
// with writes, and go on after a reopen.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/isam/file_set.h"
#include "platform/bytes.h"
#include "scratch_directory.h"

namespace kiv::isam {
namespace {

constexpr size_t kBodyLength = 12;  // after the serial: the key, the repeating letter, the rest
constexpr size_t kRestLength = 9;

// By a unique key of two bytes, by a letter that may repeat, and by serial.
const Definition kDefinition{
    4 + kBodyLength, false, {{{{4, 2}}}, {{{6, 1}}, true}, Index::BySerial(0)}};
const Pair kPair{"claves.dat", "claves.idx"};

void Require_That(bool holds) {
  if (!holds) std::abort();
}

char Letter_Or_Zero(uint8_t choice) {
  return choice % 9 == 0 ? '\0' : static_cast<char>('a' + choice % 8);
}

struct Stored {
  std::string body;
  uint32_t serial = 0;
};
using Model = std::map<std::string, Stored>;

class Walker {
 public:
  void Run(ByteReader& input) {
    Require_That(Create_Pair(kPair, kDefinition) == Code::Ok);
    Require_That(file_.Open(kPair, Sharing::Unshared) == Code::Ok);
    while (!input.AtEnd()) Step(input);
    Require_That(file_.Close() == Code::Ok);
  }

 private:
  void Step(ByteReader& input) {
    const uint8_t operation = input.U8();
    std::string key{Letter_Or_Zero(input.U8()), Letter_Or_Zero(input.U8())};
    const uint8_t shape = input.U8();
    std::string body = key;
    body += static_cast<char>('p' + shape % 3);
    body.append(shape / 3 % (kRestLength + 1), static_cast<char>('A' + shape % 26));
    body.resize(kBodyLength);
    const auto found = model_.find(key);
    const bool known = found != model_.end();

    switch (operation % 8) {
      case 0: {
        const Code code = file_.Add(std::string(4, '\0') + body);
        Require_That(known ? code == Code::DuplicateKey : code == Code::Ok);
        if (known) break;
        model_.emplace(key, Stored{body, file_.Serial()});
        current_ = key;
        Require_Current(key);
        break;
      }
      case 1: Find(key, known); break;
      case 2:
        if (!Find(key, known)) break;
        Require_That(file_.Rewrite(std::string(4, '\0') + body) == Code::Ok);
        found->second.body = body;
        Require_Current(key);
        break;
      case 3:
        if (!Find(key, known)) break;
        Require_That(file_.Delete() == Code::Ok);
        model_.erase(found);
        break;
      case 4: {
        const auto next = current_ ? model_.upper_bound(*current_) : model_.end();
        Stepped(file_.Next(1), next);
        break;
      }
      case 5: {
        auto previous = current_ ? model_.lower_bound(*current_) : model_.begin();
        Stepped(file_.Previous(1), previous == model_.begin() ? model_.end() : --previous);
        break;
      }
      case 6: WalkRepeatingLetters(); break;
      default:
        Require_That(file_.Close() == Code::Ok);
        Require_That(file_.Open(kPair, Sharing::Unshared) == Code::Ok);
        current_.reset();
        break;
    }
  }

  bool Find(const std::string& key, bool known) {
    const Code code = file_.Equal(1, key);
    Require_That(known ? code == Code::Ok : code == Code::NotFound);
    if (!known) return false;
    current_ = key;
    Require_Current(key);
    return true;
  }

  // A step that should end on `expected`, or find nothing and stay where it was.
  void Stepped(Code code, Model::const_iterator expected) {
    if (expected == model_.end()) {
      Require_That(code == Code::NotFound);
      return;
    }
    Require_That(code == Code::Ok);
    current_ = expected->first;
    Require_Current(expected->first);
  }

  void Require_Current(const std::string& key) const {
    const Stored& stored = model_.at(key);
    const std::string_view record = file_.Record();
    Require_That(record.size() == kDefinition.recordLength && file_.Serial() == stored.serial &&
                 record.substr(4) == stored.body && Load<uint32_t>(record.data()) == stored.serial);
  }

  // In the order of the letter, and of the serial among equal letters.
  void WalkRepeatingLetters() {
    std::multimap<std::pair<char, uint32_t>, std::string> expected;
    for (const auto& [key, stored] : model_)
      expected.emplace(std::pair(stored.body[2], stored.serial), key);
    auto next = expected.begin();
    for (Code code = file_.First(2); code != Code::NotFound; code = file_.Next(2), ++next) {
      Require_That(code == Code::Ok && next != expected.end());
      current_ = next->second;
      Require_Current(next->second);
    }
    Require_That(next == expected.end());
  }

  FileSet file_;
  Model model_;
  std::optional<std::string> current_;  // the key of the record last found, which may be deleted
};

}  // namespace
}  // namespace kiv::isam

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kiv::test::InScratchDirectory scratch;
  kiv::ByteReader input({reinterpret_cast<const char*>(data), size});
  kiv::isam::Walker().Run(input);
  return 0;
}

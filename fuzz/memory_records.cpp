// Adds, rewrites, deletes and reads of a keyed memory file, against a plain ordered map of what it
// should hold: each read by key or by ordinal must find that record with its own bytes.
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "scratch_directory.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

// Carries out each step of the input on a keyed memory file and on a std::map, and aborts when the
// two disagree. The operation modulo 5 picks a write, a rewrite, a delete, a read by ordinal or a
// read by key. Rewrite and Delete name no record of their own choosing but follow a Find that
// reached it. The map sorts by key, as the file must, so its entry at position n has to be the
// file's ordinal n + 1.
constexpr int kStepsBetweenWalks = 32;

void Require_That(bool holds) {
  if (!holds) std::abort();
}

// Only 676 keys exist, so steps often meet a key already stored. The bytes 27 and 0 give "ba".
std::string Key_Of(uint8_t first, uint8_t second) {
  return {static_cast<char>('a' + first % 26), static_cast<char>('a' + second % 26)};
}

// Ends in zeros more often than not.
std::string Rest_Of(uint8_t choice) {
  // The length runs from 1 to 40, the size of the rest item, so nothing is cut off. Choice 39
  // gives forty letters N and choice 40 a single O.
  return std::string(1 + choice % 40, static_cast<char>('A' + choice % 26));
}

void Require_Record(const test::Records& records, const std::string& key, const std::string& rest) {
  Require_That(records.Field(1) == key && records.Field(2) == rest);
}

void Fuzz(ByteReader input) {
  const test::InScratchDirectory scratch;
  Install_Memory_Files();
  ProgramBuilder program;
  const FileHandle file = program.MemoryFile("tabla", {Text("k", 2), Text("rest", 40)}, Key("k"));
  const test::DeclaredFiles declared({file});
  const test::Records records(file);
  Require_That(records.Open() == None);
  std::map<std::string, std::string> model;

  for (int step = 1; !input.AtEnd(); ++step) {
    const uint8_t operation = input.U8();
    const std::string key = Key_Of(input.U8(), input.U8());
    const std::string rest = Rest_Of(input.U8());
    const auto found = model.find(key);
    const bool known = found != model.end();
    switch (operation % 5) {
      case 0:
        // A write must succeed exactly when the key is new. After a refused duplicate the model
        // keeps its old rest, so later reads also check that the stored record was left alone.
        Require_That((records.Write({key, rest}) == None) == !known);
        if (!known) model.emplace(key, rest);
        break;
      case 1:
        Require_That((records.Find(key) == None) == known);
        if (!known) break;
        Require_That(records.Rewrite({key, rest}) == None);
        found->second = rest;
        break;
      case 2:
        Require_That((records.Find(key) == None) == known);
        if (!known) break;
        Require_That(records.Delete() == None);
        model.erase(found);
        break;
      case 3:
        if (model.empty()) break;
        {
          // The part of the operation not used to pick the case picks the record. With four
          // records, operation 13 is case 3 and 13 / 5 = 2, so ordinal 3 is read.
          const size_t ordinal = operation / 5 % model.size();
          Require_That(records.Read(ReadMode::Numbered, static_cast<int32_t>(ordinal + 1)) == None);
          const auto nth = std::next(model.begin(), static_cast<std::ptrdiff_t>(ordinal));
          Require_Record(records, nth->first, nth->second);
        }
        break;
      default:
        Require_That((records.Find(key) == None) == known);
        if (known) Require_Record(records, key, found->second);
        break;
    }
    // Walking the whole table at each step would be slow, so it happens on every 32nd step and
    // after the last; 40 steps give walks at 32 and 40.
    if (step % kStepsBetweenWalks != 0 && !input.AtEnd()) continue;
    // The walk reads only as many ordinals as the model has, so a surplus record would show up in
    // this count alone.
    Require_That(Memory_Table_Of(*Get_File(records.file))->RecordCount() == model.size());
    int32_t ordinal = 0;
    for (const auto& [stored, storedRest] : model) {
      Require_That(records.Read(ReadMode::Numbered, ++ordinal) == None);
      Require_Record(records, stored, storedRest);
    }
  }
  Require_That(records.Close() == None);
}

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::builder::Fuzz(kiv::ByteReader({reinterpret_cast<const char*>(data), size}));
  return 0;
}

// The records of a memory file whose key is a signed number held as text, read within a key set
// whose first characters hold the minus sign.
#include <gmock/gmock.h>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

TEST(NegativeKeySets, AWalkFindsTheSetsRecordsInKeyOrder) {
  Install_Memory_Files();
  ProgramBuilder program;
  const FileHandle file =
      program.MemoryFile("m", {Decimal("n", 3)}, Key("n"), Key(Descending("n")));
  const test::DeclaredFiles declared{{file}};
  const test::Records records{file};
  ASSERT_EQ(records.Open(), None);
  records.Fill({"-12", " 30", "-20", "-15", " 31", "-1"});

  // In key order: -20, -15, -12, -1 (blank filled), 30, 31.
  const auto walk = [&](std::string_view prefix, int key, ReadMode first, ReadMode next) {
    std::string found;
    for (ReadMode mode = first;
         !Failed(Read_In_Key_Set(records.file, records.view, kKeyBase + key, mode, prefix));
         mode = next)
      found += records.Field() + ",";
    return found;
  };
  const struct {
    std::string_view prefix;
    int key;
    std::string_view forwards, backwards;
  } cases[] = {
      {"-1", 1, "-15,-12,-1,", "-1,-12,-15,"},
      {"-", 1, "-20,-15,-12,-1,", "-1,-12,-15,-20,"},
      {"-2", 1, "-20,", "-20,"},
      {" 3", 1, " 30, 31,", " 31, 30,"},
      {"", 1, "-20,-15,-12,-1, 30, 31,", " 31, 30,-1,-12,-15,-20,"},
      {"-1", 2, "-1,-12,-15,", "-15,-12,-1,"},
      {" 3", 2, " 31, 30,", " 30, 31,"},
  };
  for (const auto& set : cases) {
    EXPECT_EQ(walk(set.prefix, set.key, ReadMode::First, ReadMode::Next), set.forwards)
        << "'" << set.prefix << "' key " << set.key;
    EXPECT_EQ(walk(set.prefix, set.key, ReadMode::Last, ReadMode::Previous), set.backwards)
        << "'" << set.prefix << "' key " << set.key;
  }
}

}  // namespace
}  // namespace kiv::builder

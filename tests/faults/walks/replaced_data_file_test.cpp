// A rebuild that makes the entries of a damaged data file anew puts a fresh file in its place,
// under the pair's claim. A program whose open came meanwhile waits for the claim with the file
// open: what it writes afterwards must go into the file that replaced the old one, where every
// later open reads, and never into the old one, which nobody reads any more.
#include <gmock/gmock.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "db/isam/file_set.h"
#include "db/isam/marker.h"
#include "support/scratch.h"

namespace kiv::isam {
namespace {

using testing::ElementsAre;

const Definition kLetters{5, false, {{{{4, 1}}}, Index::BySerial(0)}};

std::string Record_Of(char letter) { return std::string(4, '\0') + letter; }

// How many descriptors of this process have `path` open.
int Descriptors_Of(const fs::path& path) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    if (fs::read_symlink(entry.path(), failed) == path) ++count;
  }
  return count;
}

std::vector<char> Letters_In(const Pair& pair) {
  FileSet file;
  std::vector<char> letters;
  if (Failed(file.Open(pair, Sharing::Shared))) return letters;
  for (Code code = file.First(1); !Failed(code); code = file.Next(1))
    letters.push_back(file.Record()[4]);
  return letters;
}

TEST(ReplacedDataFile, AnOpenThatWaitedForTheReplacementWritesIntoTheNewFile) {
  const test::TempDirectory folder;
  const Pair pair{fs::canonical(folder.Path()) / "letras.dat", folder / "letras.idx"};
  ASSERT_EQ(Create_Pair(pair, kLetters), Code::Ok);
  {
    FileSet file;
    ASSERT_EQ(file.Open(pair, Sharing::Shared), Code::Ok);
    ASSERT_EQ(file.Add(Record_Of('a')), Code::Ok);
    ASSERT_EQ(file.Close(), Code::Ok);
  }
  const fs::path fresh = fs::path(pair.data) += "-fresh";
  test::Write_File(fresh, test::Read_File(pair.data));

  // The rebuild's claim, held while the fresh file is written and renamed.
  std::optional<Marker> rebuilder = Marker::Open(pair.index);
  ASSERT_TRUE(rebuilder && rebuilder->ClaimAlone());
  const int before = Descriptors_Of(pair.data);
  Code opened = Code::IoFailed;
  Code added = Code::IoFailed;
  Code closed = Code::IoFailed;
  std::atomic<bool> finished = false;
  std::thread program([&] {
    FileSet file;
    opened = file.Open(pair, Sharing::Shared);
    if (!Failed(opened)) {
      added = file.Add(Record_Of('b'));
      closed = file.Close();
    }
    finished = true;
  });
  // The program has the data file open, and waits for the claim.
  while (Descriptors_Of(pair.data) == before && !finished) std::this_thread::yield();
  ASSERT_EQ(rename(fresh.c_str(), pair.data.c_str()), 0);
  rebuilder.reset();
  program.join();

  ASSERT_EQ(opened, Code::Ok);
  EXPECT_EQ(added, Code::Ok);
  EXPECT_EQ(closed, Code::Ok);
  EXPECT_THAT(Letters_In(pair), ElementsAre('a', 'b'));
}

}  // namespace
}  // namespace kiv::isam

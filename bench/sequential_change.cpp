// An insert and a delete in the middle of a sequential file of 20,000 records of 100 bytes,
// against writing the file anew beside it, syncing it and renaming it over the old one, twice.
// Both ways survive a kill or a power cut at any moment. The journal writes what lies after the
// change twice, and the new file the whole file once, so the two cost alike in the middle.
#include <fmt/core.h>

#include "db/support/record_files.h"
#include "platform/file.h"
#include "support/figure.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

constexpr uint32_t kRecords = 20'000;
constexpr uint32_t kLength = 100;
constexpr int kChanges = 20;
constexpr double kLimit = 1.5;

int Measure() {
  const test::PrivateUser user;
  ProgramBuilder program;
  const FileHandle handle = program.SequentialFile("lista", {Text("linea", kLength)});
  const test::DeclaredFiles declared({handle});
  const test::Records list(handle);
  std::string content;
  for (uint32_t number = 0; number < kRecords; ++number)
    content += fmt::format("{:<{}}", number, kLength);
  test::Write_File("lista", content);
  bench::Require(!Failed(list.Open()), "the file opens");

  const bench::Work journaled = [&] {
    for (int change = 0; change < kChanges; ++change) {
      bench::Require(!Failed(list.Read(ReadMode::Numbered, kRecords / 2)), "the middle is read");
      bench::Require(!Failed(list.Write({"nueva"})), "a record is inserted");
      bench::Require(!Failed(list.Read(ReadMode::Numbered, kRecords / 2)), "it is read");
      bench::Require(!Failed(list.Delete()), "it is deleted");
    }
  };
  const std::string inserted = content.substr(0, content.size() / 2) + std::string(kLength, 'n') +
                               content.substr(content.size() / 2);
  const bench::Work replaced = [&] {
    for (int change = 0; change < kChanges; ++change) {
      bench::Require(!Failed(Replace_File("copia", inserted)), "the copy with one more is written");
      bench::Require(!Failed(Replace_File("copia", content)), "the copy without it is written");
    }
  };
  const double ratio = bench::Ratio(journaled, replaced);
  bench::Require(test::Read_File("lista") == content, "the file is as it was");
  bench::Require(!Failed(list.Close()), "the file closes");
  return bench::Report("sequential-change", ratio, kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }

// The running number that a keyed view's reads by mode keep, and a lock mode's buffer.
#include <gmock/gmock.h>

#include "db/file_table.h"
#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

TEST(KeyedReads, KeepARunningNumberFromTheEndTheyStartAt) {
  ProgramBuilder program;
  const FileHandle handle = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  const test::DeclaredFiles declared{{handle}};
  const test::Records keyed{handle};
  ASSERT_EQ(keyed.Open(), None);
  keyed.Fill({"AA", "BB", "CC", "DD"});
  // Looks the view up anew at each call, so it gives the number left by the latest read.
  const auto running = [&] { return Get_View(keyed.file, keyed.view)->currentRecord; };

  // The rows run in order and each starts where the one before ended. Last sets 32767 and the
  // single steps count from there, while a refused read changes neither number nor buffer. Forward
  // 2 goes from AA to CC but keeps the number 1. Numbered counts from zero: 2 is CC, and 4 lies
  // past DD, which is 3.
  const struct {
    ReadMode mode;
    int32_t count;
    RuntimeError result;
    uint32_t running;
    std::string_view field;
  } reads[] = {
      {ReadMode::Last, 0, None, 32767, "DD"},
      {ReadMode::Previous, 0, None, 32766, "CC"},
      {ReadMode::Next, 0, None, 32767, "DD"},
      {ReadMode::Next, 0, EndOfFile, 32767, "DD"},
      {ReadMode::First, 0, None, 1, "AA"},
      {ReadMode::Forward, 2, None, 1, "CC"},
      {ReadMode::Numbered, 2, None, 1, "CC"},
      {ReadMode::Numbered, 4, EndOfFile, 1, "CC"},
      {static_cast<ReadMode>(7), 0, EndOfFile, 1, "CC"},
  };
  for (const auto& read : reads) {
    EXPECT_EQ(keyed.Read(read.mode, read.count), read.result) << static_cast<int>(read.mode);
    EXPECT_EQ(running(), read.running) << static_cast<int>(read.mode);
    EXPECT_EQ(keyed.Field(), read.field) << static_cast<int>(read.mode);
  }
}

}  // namespace
}  // namespace kiv::builder

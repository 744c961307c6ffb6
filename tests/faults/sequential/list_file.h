// The sequential file "lista" of four-letter names, declared in this process, that these tests
// damage by hand and then read as a program would; and the program that opens "lista" after a
// fault, as the next one to use it would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {

// Has `program` open "lista" as `declare` declares it, do `then` with it, and close it. The open
// settles what a change cut short or failed left.
inline void Open_And_Close_The_List(
    ProgramBuilder& program, const std::function<FileHandle(ProgramBuilder&)>& declare,
    const std::function<void(Code&, const FileHandle&)>& then = {}) {
  const FileHandle file = declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    if (then) then(code, file);
    code.Close(file);
  });
}

struct ListFile {
  // Opens it, and so finishes any journal beside it, and closes it again: how many records it
  // holds.
  // Nothing when the open or the close fails.
  std::optional<unsigned> RecordsOnOpening() const {
    if (list.Open() != RuntimeError::None) return std::nullopt;
    const std::optional<unsigned> records = Current_Or_Count(list.file, 1, false);
    return list.Close() == RuntimeError::None ? records : std::nullopt;
  }

  // Writes `file` and the journal beside it, and expects the next open to leave the file holding
  // `after`, and no journal.
  void ExpectOpenedAs(std::string_view file, std::string_view journal, std::string_view after,
                      std::string_view why) const {
    SCOPED_TRACE(why);
    test::Write_File("lista", file);
    test::Write_File("lista-journal", journal);
    EXPECT_EQ(RecordsOnOpening(), after.size() / 4);
    EXPECT_EQ(test::Read_File("lista"), after);
    EXPECT_FALSE(fs::exists("lista-journal"));
  }

  ProgramBuilder program;
  FileHandle handle = program.SequentialFile("lista", {Text("nombre", 4)});
  test::DeclaredFiles declared{{handle}};
  test::Records list{handle};
};

}  // namespace kiv::builder

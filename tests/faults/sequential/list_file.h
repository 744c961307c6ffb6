// The sequential file "lista" of four-letter names, declared in this process, that these tests
// damage by hand and then read as a program would.
#pragma once

#include <optional>

#include "db/support/record_files.h"

namespace kiv::builder {

struct ListFile {
  // Opens it, and so finishes any journal beside it, and closes it again: how many records it
  // holds.
  // Nothing when the open or the close fails.
  std::optional<unsigned> RecordsOnOpening() const {
    if (list.Open() != RuntimeError::None) return std::nullopt;
    const std::optional<unsigned> records = Current_Or_Count(list.file, 1, false);
    return list.Close() == RuntimeError::None ? records : std::nullopt;
  }

  ProgramBuilder program;
  FileHandle handle = program.SequentialFile("lista", {Text("nombre", 4)});
  test::DeclaredFiles declared{{handle}};
  test::Records list{handle};
};

}  // namespace kiv::builder

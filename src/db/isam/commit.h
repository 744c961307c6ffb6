// Consecutive calls on a keyed file share one transaction (docs/keyed-files.md). It is committed by
// itself when it grows old or another process waits; everything else that ends it comes through
// here.
#pragma once

#include <filesystem>
#include <optional>

namespace kiv {

// Commits what has been written to every keyed file and gives up the locks. Call it before anything
// leaves the process (a message, a started program, a file built-in, an SQL statement) and before a
// wait, so that nobody hears of a record that a kill could still take back. Any thread may call it;
// with nothing pending it costs one atomic load. False when a commit failed.
bool Commit_Keyed_Files();

struct CommitFailure {
  std::filesystem::path dataFile;  // the path that the file was opened by
  // 903: writes were lost; 907: they may or may not be there; 906: they are there, unconfirmed
  int engineCode;
};

// A keyed file whose commit failed when no write, flush or close has told the program yet, once;
// none when there is no such file.
std::optional<CommitFailure> Take_Commit_Failure();

}  // namespace kiv

// Another process that holds a keyed file's database busy, as one stopped in the middle of a
// transaction would, until it is let go.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/children.h"

namespace kiv::test {

class Holder {
 public:
  // Blocks whatever else wants the file: its readers too, or only those that write.
  enum class Blocks { All, Writes };

  // Returns when the data file is held.
  explicit Holder(const fs::path& data, Blocks blocks = Blocks::All)
      : release_(data.string() + ".soltar"), marker_(fs::path(data).replace_extension(".idx")) {
    if (mkfifo(release_.c_str(), 0600) != 0) throw std::runtime_error("no pipe");
    const char* kind = blocks == Blocks::All ? "EXCLUSIVE" : "IMMEDIATE";
    child_.emplace(
        Command{"/usr/bin/python3", {"-c", kScript, data.string(), release_.string(), kind}});
    if (!Wait_Until([&] { return child_->Output() == "held\n"; }))
      throw std::runtime_error("not held: " + child_->Errors());
  }

  void Release() {
    const int pipe = open(release_.c_str(), O_WRONLY | O_CLOEXEC);
    if (pipe >= 0) close(pipe);
  }

  int Finish() { return child_->Finish().exitCode; }

  // Whether a process stands in line for the pair's next transaction (byte 1 of the marker).
  bool SomebodyWaits() const {
    const int file = open(marker_.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return false;
    flock request{.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 1, .l_len = 1, .l_pid = 0};
    const bool locked = fcntl(file, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
    close(file);
    return locked;
  }

 private:
  static constexpr char kScript[] = R"(
import sqlite3, sys
database = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
database.execute("BEGIN " + sys.argv[3])
print("held", flush=True)
open(sys.argv[2]).read()
database.execute("ROLLBACK")
)";

  fs::path release_;
  fs::path marker_;
  std::optional<Child> child_;
};

}  // namespace kiv::test

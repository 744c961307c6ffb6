// For a target that makes files in the current directory. The fuzzer finds its corpus by a relative
// path, so the directory is changed only for the length of one input.
#pragma once

#include "support/scratch.h"

namespace kiv::test {

class InScratchDirectory {
 public:
  InScratchDirectory() { fs::current_path(scratch_.Path()); }
  ~InScratchDirectory() { fs::current_path(former_); }

 private:
  const fs::path former_ = fs::current_path();
  TempDirectory scratch_;
};

}  // namespace kiv::test

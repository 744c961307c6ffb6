// Any bytes as a ZIP, cabinet or gzip file. Nothing may appear beside the target directory.
#include <cstdint>
#include <cstdlib>

#include "platform/archives/cabinet.h"
#include "platform/archives/gzip.h"
#include "platform/archives/zip.h"
#include "support/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const test::TempDirectory root;
  const ArchiveContext context{.directory = root / "target"};
  test::Write_File(context.directory / "input.gz", {reinterpret_cast<const char*>(data), size});

  const std::string arguments[] = {"-o", "input.gz"};
  Unzip_Main_Entry(arguments, context);
  Scan_Cabinet("input.gz", context);
  Unpack_Cabinet("input.gz", true, context);
  Gunzip_File(context.directory / "input.gz");
  if (std::distance(fs::directory_iterator(root.Path()), {}) != 1) std::abort();
  return 0;
}

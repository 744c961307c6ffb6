// Checking a list of 2,000 files, against reading them through zlib's CRC-32.
#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/file.h"
#include "qz/base/updates/file_list.h"
#include "support/figure.h"
#include "support/scratch.h"

int main() {
  using namespace kiv;
  constexpr int kFiles = 2000;
  constexpr size_t kFileSize = 32 * 1024;
  const test::PrivateUser user;

  FileList written;
  std::vector<fs::path> paths;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path& path = paths.emplace_back(fmt::format("objetos/app{}/d{:04x}.fed", i % 10, i));
    test::Write_File(path, std::string(kFileSize, static_cast<char>(i)));
    written.Merge(
        {.flag = kCheckedAtStart, .name = Program_Path(path), .crc = File_Crc32(path.native())});
  }
  Write_File_List("all.aa", written);

  auto check = [] {
    FileList list;
    bench::Require(Read_File_List("all.aa", list) && list.Verify(true, ".").empty(), "files match");
  };
  auto bare = [&] {
    std::vector<Bytef> buffer(65536);
    for (const fs::path& path : paths) {
      const Descriptor file(open(path.c_str(), O_RDONLY));
      uLong crc = 0;
      for (ssize_t count; (count = read(file.Get(), buffer.data(), buffer.size())) > 0;) {
        crc = crc32_z(crc, buffer.data(), count);
      }
      bench::Keep(crc);
    }
  };
  return bench::Report("verify-files", bench::Ratio(check, bare), 2);
}

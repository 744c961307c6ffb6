/*
 * Streams one file through zlib in blocks of 64 KiB, to or from gzip form, and puts the result in
 * place of the source. The two public functions work out the target's name and pick a direction;
 * Convert_File opens the input, runs Deflate or Inflate into a replacement file, and then sets the
 * time, commits and removes the source. Both directions lend a block to the stream with Feed and
 * empty the stream with Drain before the next block is read.
 */
#include "platform/archives/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <memory>
#include <optional>

#include "platform/archives/archive_files.h"
#include "platform/code_page.h"
#include "platform/disk_space.h"

namespace kiv {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
// Adding 16 to the window bits makes zlib write and expect a gzip header and trailer rather than
// its own: 15 + 16 = 31.
constexpr int kGzipWindow = MAX_WBITS + 16;
constexpr int kMemoryLevel = 8;
constexpr int kUnixSystem = 3;

void Feed(z_stream& stream, std::string_view bytes) {
  stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
}

// Runs deflate or inflate for as long as it fills the block, and answers its last status. Nothing
// when `keepsReserve` and a block would leave less than a tenth of the disk free.
std::optional<int> Drain(z_stream& stream, int (*step)(z_streamp, int), int flush,
                         FileReplacement& out, bool keepsReserve = false) {
  std::string block(kBlockSize, '\0');
  int status = Z_OK;
  // A full block may mean that more output is waiting, so the step runs again. If the output ended
  // at exactly 65,536 bytes, that extra call makes no progress and answers Z_BUF_ERROR with
  // nothing to write, which Inflate accepts.
  do {
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = kBlockSize;
    status = step(&stream, flush);
    const size_t size = kBlockSize - stream.avail_out;
    if (keepsReserve && !Leaves_Disk_Reserve(out.TemporaryPath().parent_path(), size)) {
      return std::nullopt;
    }
    out.Write({block.data(), size});
  } while (status == Z_OK && stream.avail_out == 0);
  return status;
}

WinError Deflate(const fs::path& path, const File& in, FileReplacement& out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return WinError::NotEnoughMemory;
  }
  const std::unique_ptr<z_stream, int (*)(z_streamp)> end(&stream, deflateEnd);
  // zlib keeps pointers to the header and the name and reads them while deflating, so both must
  // outlive the loop below.
  std::string name = From_Utf8(path.filename().string());
  gz_header header{.time = static_cast<uLong>(Modification_Time(path).value_or(0)),
                   .os = kUnixSystem,
                   .name = reinterpret_cast<Bytef*>(name.data())};
  deflateSetHeader(&stream, &header);

  std::string block;
  // An empty read marks the end of the input. That last round passes Z_FINISH, so even an empty
  // file yields a complete gzip stream.
  do {
    if (const WinError error = in.Read(kBlockSize, block); Failed(error)) return error;
    Feed(stream, block);
    Drain(stream, deflate, block.empty() ? Z_FINISH : Z_NO_FLUSH, out);
  } while (!block.empty());
  return WinError::None;
}

WinError Inflate(const fs::path& /*path*/, const File& in, FileReplacement& out) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) return WinError::NotEnoughMemory;
  const std::unique_ptr<z_stream, int (*)(z_streamp)> end(&stream, inflateEnd);

  int status = Z_OK;
  for (std::string block;;) {
    if (const WinError error = in.Read(kBlockSize, block); Failed(error)) return error;
    // The input may end only after a finished stream. An empty file leaves the status at Z_OK and
    // is refused like one cut short.
    if (block.empty()) return status == Z_STREAM_END ? WinError::None : WinError::InvalidData;
    for (Feed(stream, block); stream.avail_in > 0;) {
      // A file may hold several streams, one after the other.
      if (status == Z_STREAM_END) inflateReset(&stream);
      const auto drained = Drain(stream, inflate, Z_NO_FLUSH, out, /*keepsReserve=*/true);
      if (!drained) return WinError::DiskFull;
      status = *drained;
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return WinError::InvalidData;
      }
    }
  }
}

WinError Convert_File(const fs::path& source, const fs::path& target,
                      WinError (*convert)(const fs::path&, const File&, FileReplacement&)) {
  File in;
  if (const WinError error = in.Open(source, O_RDONLY); Failed(error)) return error;
  FileReplacement out(target);
  if (const WinError error = convert(source, in, out); Failed(error)) return error;
  if (const auto time = Modification_Time(source)) out.SetTimes(Modification_Times(*time));
  if (const WinError error = out.Commit(); Failed(error)) return error;
  std::error_code ignored;
  // The source goes only after the commit has succeeded; if it cannot be removed, the conversion
  // still counts as done.
  fs::remove(source, ignored);
  return WinError::None;
}

}  // namespace

WinError Gzip_File(const fs::path& path) {
  return Convert_File(path, path.string() + ".gz", Deflate);
}

WinError Gunzip_File(const fs::path& packed) {
  if (!Equal_Ignoring_Case(packed.extension().string(), ".gz")) return WinError::InvalidName;
  // Only the last extension is dropped, so "a.tar.gz" becomes "a.tar".
  return Convert_File(packed, fs::path(packed).replace_extension(), Inflate);
}

}  // namespace kiv

#include "net/transfer/http_transfer.h"

#include <utility>

#include "qz/base/clock.h"
#include "qz/base/directories.h"
#include "qz/base/log_item.h"

namespace kiv {
namespace {

std::string Mta_Speed_Text(double bytesPerSecond) {
  constexpr double kKibi = 1024;
  if (bytesPerSecond < kKibi) return fmt::format("{:.2f} B/s", bytesPerSecond);
  if (bytesPerSecond < kKibi * kKibi) return fmt::format("{:.2f} KB/s", bytesPerSecond / kKibi);
  return fmt::format("{:.2f} MB/s", bytesPerSecond / (kKibi * kKibi));
}

}  // namespace

void TransferTimer::TraceEnd(std::string_view what, const std::string& localPath) const {
  if (!Log_Wants(LogDetailFlags::Remote)) return;
  using namespace std::chrono;
  const int64_t elapsed =
      std::max<int64_t>(duration_cast<milliseconds>(steady_clock::now() - start_).count(), 1);
  const double size = static_cast<uint32_t>(File_Size(localPath));
  Mta_Trace("{} de {} se demoro {}ms,Speed: {}", what, Escape_Unprintable(localPath), elapsed,
            Mta_Speed_Text(size * kMillisPerSecond / static_cast<double>(elapsed)));
}

void ProgressPacer::Add(uint64_t count, uint64_t size) {
  untold_ += count;
  if (const std::time_t now = std::time(nullptr); std::exchange(second_, now) != now) {
    transfer_.onProgress(std::exchange(untold_, 0), size);
  }
}

}  // namespace kiv

// All that the process has written to the network, by which files sent to nodes are paced so as to
// leave the line to others. It wraps round. Any thread may call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kiv {

inline std::atomic<uint32_t> bytesSentByProcess = 0;

inline void TQ_Count_Bytes(size_t count) {
  bytesSentByProcess.fetch_add(static_cast<uint32_t>(count), std::memory_order_relaxed);
}

inline uint32_t TQ_Counted_Bytes() { return bytesSentByProcess.load(std::memory_order_relaxed); }

}  // namespace kiv

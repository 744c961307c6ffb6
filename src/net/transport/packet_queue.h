// The queue between the threads that receive packets and notice events, and the thread that runs
// the program. Any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/transport/link_event.h"
#include "net/transport/net_connection.h"
#include "net/transport/packet_layout.h"

namespace kiv {

// Traces show these numbers.
enum class EntryType : uint16_t {
  Event = 0,
  Closed = 20,
  Connected = 21,
  Packet = 22,
  SendTimedOut = 23,
  RawRecord = 26,
  RawStream = 27,
  OwnPost = 28,      // a body that the program posts to itself, ahead of ordinary packets
  OwnPostLate = 29,  // the same at the default priority
};

struct QueueEntry {
  EntryType type = EntryType::Event;
  ConnectionId source = 0;
  std::string data;  // the packet, the body, or an event's text
  LinkEvent event = LinkEvent::None;
};

struct FrameCounts {
  uint32_t dataSent = 0;
  uint32_t dataReceived = 0;
  uint32_t keepAlivesSent = 0;
  uint32_t keepAlivesReceived = 0;
};

struct FrameCounters {
  std::atomic<uint32_t> dataSent = 0;
  std::atomic<uint32_t> dataReceived = 0;
  std::atomic<uint32_t> keepAlivesSent = 0;
  std::atomic<uint32_t> keepAlivesReceived = 0;

  FrameCounts Read() const { return {dataSent, dataReceived, keepAlivesSent, keepAlivesReceived}; }
};

// Entries leave by priority, and equal ones in the order of arrival, except that a connection's
// Connected precedes its packets and its Closed follows them.
class PacketQueue {
 public:
  // With this many waiting, the links are no longer read freely.
  static constexpr int kThrottleLimit = 1000;

  struct Options {
    int groupingLimit = 0;            // longest run of table events; 0 for no grouping
    std::function<void()> onArrival;  // the queue was empty and no longer is
    std::function<void()> onRoom;     // it was full and has drained well below the limit
  };

  // The process's queue.
  static PacketQueue& Get();

  // Posts are dropped before Init and after Shutdown. The callbacks run under the queue's lock on
  // any thread, so they may do nothing but wake another.
  void Init(Options options);
  void Shutdown();

  // True when the queue is now full.
  bool Post(QueueEntry entry);
  void PostEvent(ConnectionId source, LinkEvent event, std::string text = {});

  std::optional<QueueEntry> Take();

  // True as soon as there is an entry.
  bool Wait(std::chrono::milliseconds limit);

  bool HasEntries() const { return entryCount_ > 0; }
  // The entries, and the packets that were taken but wait elsewhere.
  int PendingCount() const { return entryCount_ + heldCount_; }
  bool IsFull() const { return PendingCount() >= kThrottleLimit; }
  void CountHeldPackets(int change);

  FrameCounters& Counters() { return counters_; }
  // Empty unless initialised.
  std::string StatusLine();
  // The same for one link: its own counts, and what came from it and is still waiting.
  std::string SourceLine(ConnectionId source, const FrameCounts& counts);

 private:
  struct Waiting {
    QueueEntry entry;
    bool isGroupedEvent = false;
  };

  struct SourceState {
    int packets = 0;
    bool closed = false;
  };

  void Insert(QueueEntry entry);
  size_t GroupedPosition(const std::deque<Waiting>& line) const;
  void NotePacketTaken(ConnectionId source);
  void AnnounceRoom();

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Options> options_;
  std::map<Priority, std::deque<Waiting>> lines_;          // none is empty
  std::unordered_map<ConnectionId, SourceState> sources_;  // those with packets waiting
  std::atomic<int> entryCount_ = 0;
  std::atomic<int> heldCount_ = 0;
  bool wasFull_ = false;
  FrameCounters counters_;
};

}  // namespace kiv

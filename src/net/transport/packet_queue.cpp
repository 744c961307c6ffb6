#include "net/transport/packet_queue.h"

#include <algorithm>

#include "net/transport/frame.h"
#include "net/transport/ip_registry.h"
#include "net/transport/net_message_numbers.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr Priority kConnectedPriority = 0;
constexpr Priority kEventPriority = 3;
constexpr size_t kOversizeKept = 20000;

// Waking the readers for every free place would cost two thread switches a packet.
constexpr int kRoomMark = PacketQueue::kThrottleLimit / 2;

bool Comes_From_Link(EntryType type) {
  return type == EntryType::Packet || type == EntryType::RawRecord || type == EntryType::RawStream;
}

void Trace_Post(const QueueEntry& entry, int pending) {
  if (entry.type == EntryType::OwnPost || entry.type == EntryType::OwnPostLate) return;
  Log_Append({LogItem::Bracketed("~Pkt from"),
              LogItem::Raw(Node_Code_Shown(IPR_Lookup_Id(entry.source).code)),
              LogItem::Bracketed("C:"), LogItem::Integer(static_cast<int>(entry.event)),
              LogItem::Bracketed("S:"), LogItem::Integer(static_cast<int>(entry.type)),
              LogItem::Bracketed("pend"), LogItem::Integer(pending), LogItem::Bracketed("<-"),
              LogItem::Outside(entry.data)});
}

// The counters wrap, so that each keeps to its ten places; the head is that of the first waiting
// packet.
std::string Status_Line(const FrameCounts& counts, int pending, std::string_view head) {
  constexpr uint32_t kCounterWrap = 100000;
  constexpr size_t kShownBytes = 20;
  head = head.size() < kShownBytes ? "" : Until_Nul(head.substr(0, kShownBytes));
  return fmt::format("00000{0:10}{0:10}{0:10}{1:10}{2:10}{0:10}{3:10}{4:10}{5:10}{6:>20}\n", 0,
                     counts.dataSent % kCounterWrap, counts.dataReceived % kCounterWrap,
                     counts.keepAlivesSent % kCounterWrap, counts.keepAlivesReceived % kCounterWrap,
                     pending, head);
}

}  // namespace

PacketQueue& PacketQueue::Get() {
  static PacketQueue queue;
  return queue;
}

void PacketQueue::Init(Options options) {
  std::lock_guard lock(mutex_);
  options_ = std::move(options);
}

void PacketQueue::Shutdown() {
  std::lock_guard lock(mutex_);
  options_.reset();
  lines_.clear();
  sources_.clear();
  entryCount_ = 0;
  heldCount_ = 0;
  arrived_.notify_all();
}

bool PacketQueue::Post(QueueEntry entry) {
  if (entry.type == EntryType::Event && entry.event == LinkEvent::None) return false;
  if (Log_Wants(LogDetailFlags::Messages)) Trace_Post(entry, PendingCount());
  if (entry.data.size() > kLongestFrameBody) entry.data.resize(kOversizeKept);

  std::unique_lock lock(mutex_);
  if (!options_) return false;
  if (Comes_From_Link(entry.type)) ++sources_[entry.source].packets;
  if (entry.type == EntryType::Closed && sources_.contains(entry.source)) {
    sources_[entry.source].closed = true;  // queued when its last packet is taken
    return IsFull();
  }
  Insert(std::move(entry));
  const bool full = IsFull();
  wasFull_ |= full;
  if (entryCount_ == 1) {
    if (options_->onArrival) options_->onArrival();
    lock.unlock();
    arrived_.notify_all();
  }
  return full;
}

void PacketQueue::PostEvent(ConnectionId source, LinkEvent event, std::string text) {
  Post({EntryType::Event, source, std::move(text), event});
}

void PacketQueue::Insert(QueueEntry entry) {
  Priority priority = kEventPriority;
  bool grouped = false;
  if (entry.type == EntryType::Packet) {
    const PacketView packet = Parse_Packet(entry.data);
    priority = packet.priority;
    grouped = options_->groupingLimit > 0 &&
              packet.body.starts_with(Message_Tag<message_numbers::kTableEvent>()) &&
              Node_Code_Text(packet.source).starts_with("$0");
  } else if (entry.type == EntryType::OwnPostLate) {
    priority = kDefaultPriority;
  } else if (entry.type == EntryType::Connected) {
    priority = kConnectedPriority;
  }

  std::deque<Waiting>& line = lines_[priority];
  const size_t position = grouped ? GroupedPosition(line) : line.size();
  line.insert(line.begin() + static_cast<ptrdiff_t>(position), {std::move(entry), grouped});
  ++entryCount_;
}

// A table event joins the last run of them, or follows the first entry when there is none. A run
// that is long enough lets one other entry go first.
size_t PacketQueue::GroupedPosition(const std::deque<Waiting>& line) const {
  size_t runEnd = line.size();
  while (runEnd > 0 && !line[runEnd - 1].isGroupedEvent) --runEnd;
  int runLength = 1;
  while (runLength < options_->groupingLimit && runEnd > static_cast<size_t>(runLength) &&
         line[runEnd - 1 - runLength].isGroupedEvent) {
    ++runLength;
  }
  const size_t afterMark = std::max<size_t>(runEnd, 1);
  return std::min(afterMark + (runLength >= options_->groupingLimit ? 1 : 0), line.size());
}

std::optional<QueueEntry> PacketQueue::Take() {
  if (!HasEntries()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  std::deque<Waiting>& line = lines_.begin()->second;
  QueueEntry entry = std::move(line.front().entry);
  line.pop_front();
  if (line.empty()) lines_.erase(lines_.begin());
  if (Comes_From_Link(entry.type)) NotePacketTaken(entry.source);
  --entryCount_;
  AnnounceRoom();
  return entry;
}

void PacketQueue::NotePacketTaken(ConnectionId source) {
  SourceState& state = sources_[source];
  if (--state.packets > 0) return;
  if (state.closed) Insert({EntryType::Closed, source});
  sources_.erase(source);
}

void PacketQueue::AnnounceRoom() {
  if (!wasFull_ || PendingCount() > kRoomMark) return;
  wasFull_ = false;
  if (options_ && options_->onRoom) options_->onRoom();
}

bool PacketQueue::Wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  const bool wasOpen = options_.has_value();
  arrived_.wait_for(lock, limit, [&] { return HasEntries() || (wasOpen && !options_); });
  return HasEntries();
}

void PacketQueue::CountHeldPackets(int change) {
  std::lock_guard lock(mutex_);
  heldCount_ = std::max(heldCount_ + change, 0);
  wasFull_ |= IsFull();
  AnnounceRoom();
}

std::string PacketQueue::StatusLine() {
  std::lock_guard lock(mutex_);
  if (!options_) return {};
  std::string_view head;
  if (!lines_.empty()) head = lines_.begin()->second.front().entry.data;
  return Status_Line(counters_.Read(), PendingCount(), head);
}

std::string PacketQueue::SourceLine(ConnectionId source, const FrameCounts& counts) {
  std::lock_guard lock(mutex_);
  if (!options_) return {};
  const auto state = sources_.find(source);
  const int pending = state == sources_.end() ? 0 : state->second.packets;
  std::string_view head;
  for (const auto& [priority, line] : lines_) {
    const auto first = std::ranges::find_if(
        line, [&](const Waiting& waiting) { return waiting.entry.source == source; });
    if (first != line.end()) {
      head = first->entry.data;
      break;
    }
  }
  return Status_Line(counts, pending, head);
}

}  // namespace kiv

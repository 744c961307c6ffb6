// One node link: the frames, buffers and clocks on top of a socket.
#pragma once

#include <poll.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/async_socket.h"
#include "net/transport/frame.h"
#include "net/transport/link_clocks.h"
#include "net/transport/net_message_numbers.h"
#include "net/transport/packet_layout.h"
#include "net/transport/packet_queue.h"

namespace kiv {

// What all links share. It outlives them and does not change.
struct LinkSettings {
  LinkTimeouts timeouts;
  size_t rawRecordLength = kDefaultRawRecordLength;
  // Both are called on any thread, with a link's lock held.
  std::function<NodeCode()> ownCode = [] { return 0; };
  std::function<void(std::string_view text)> onAlert = [](std::string_view) {};
};

enum class SendResult {
  Done,     // taken, or dropped because the link is gone
  NoRoom,   // try again when the link has drained
  TooLong,  // it will never fit
};

// Any thread may call; everything runs under the link's own lock. What it receives and what happens
// to it goes to the PacketQueue. Only the manager's thread closes the handle.
class WSocket {
 public:
  enum class State { Connecting, Connected, Closing, Closed, Failed };

  // Both buffers hold this much.
  static constexpr size_t kBufferSize = 40000;

  WSocket(const NetConnection& connection, const LinkSettings& settings);

  bool Connect();
  void Adopt(Descriptor accepted);

  // `needsManager` is set when the manager must wake up to go on with the link.
  SendResult SendPacket(std::string_view packet, bool& needsManager);

  // Sends what is waiting, ends the sending direction and gives the peer some time to close too.
  void Close(CloseReason reason);

  void SetTimeouts(const LinkTimeouts& timeouts);
  void RestartTimers();

  // While what waits to go to the peer is too much, and the peer has taken nothing for 100 ms,
  // its input is read only a little at a time, so that a peer that sends without reading cannot
  // make this program hold more and more. Two programs that both wait so go on as soon as either
  // takes something.
  void HoldInput(bool held) { inputHeld_ = held; }
  // Reads nothing while paused, but for the bursts it is granted: what the peer sends is more than
  // the program can pass on. The peer's silence meanwhile is none of its own.
  void PauseInput(bool paused) { inputPaused_ = paused; }
  // A peer whose output stands still ends its link as stuck, a kiv client after two seconds at the
  // least. So a paused link that has read nothing for kQuietBeforeBurst is due a burst: as much as
  // reopens its peer's TCP window, which lets the peer's output move. The manager grants them.
  static constexpr std::chrono::milliseconds kQuietBeforeBurst{500};
  // Since when it has read nothing and been granted nothing, while it is due a burst.
  std::optional<LinkTime> BurstDueSince(LinkTime now) const;
  void GrantBurst();
  // Ends the link as one whose output has not moved in time.
  void EndStuck();

  // A link that the listener accepted has kTimeToName to name itself with its first packet, as the
  // program sees it, or it is dropped. So are the oldest of them when the program would otherwise
  // run out of descriptors for the links that have named themselves.
  static constexpr std::chrono::seconds kTimeToName{15};
  void MarkNamed() { awaitsName_ = false; }
  bool AwaitsName() const { return awaitsName_; }
  LinkTime NameDeadline() const;

  // --- For the manager's thread

  struct Interest {
    pollfd wait;
    bool hasWork;  // whatever poll() says
  };
  Interest CurrentInterest();

  struct Outcome {
    State state;
    bool drained = false;  // output that had been stuck is gone
  };
  // One pass. A link that becomes Closed or Failed has posted nothing about it yet.
  Outcome Tick(short ready, LinkTime now);
  // Closed at the next pass, without waiting for anything: its peer has not named itself.
  void DropUnnamed();

  // ---

  ConnectionId Id() const { return id_; }
  State CurrentState() const;
  bool IsBlocked() const;
  uint32_t PeerAddress() const;
  FrameCounts Counts() const { return counters_.Read(); }

 private:
  void PollHandshake(short ready, LinkTime now);
  void CheckClocks(LinkTime now);
  void RequestTimeWhenDue(LinkTime now);
  void RenewDeadlines(LinkTime now);
  void Renew(LinkDeadline& deadline, LinkTime until);

  bool HasRoom(size_t packetLength) const;
  void Append(std::string_view packet);
  void AppendRaw(std::string_view packet);
  void Flush();
  // In the link's counters and in the queue's.
  void Count(std::atomic<uint32_t> FrameCounters::*counter);
  bool StampAndPassOn(std::string& packet, bool received);

  void Receive(short ready, LinkTime now);
  // The bytes that came, 0 when none did.
  size_t Read(LinkTime now, size_t most = SIZE_MAX);
  void ReadBurst(LinkTime now);
  void ParseFrames(bool heedQueueLimit);
  size_t ParseFrame(std::string_view bytes);
  size_t ParseRawRecord(std::string_view bytes);
  void Deliver(std::string packet);
  void PostNaming(std::string_view clockPacket);
  void RejectInput(LinkEvent event);

  void EndStuckLocked();
  void DropUnnamedLocked();
  bool InputIsHeld(LinkTime now) const;
  void BeginClose(CloseReason reason);
  void FinalClose(LinkTime now);
  void Post(LinkEvent event, std::string text = {});
  void ReportTlsFailure(const IoResult& failure);

  const ConnectionId id_;
  const Medium medium_;
  const LinkSettings& settings_;
  PacketQueue& queue_ = PacketQueue::Get();
  FrameCounters counters_;  // of this link; the queue's are of all

  mutable std::mutex mutex_;
  QAsyncSocket socket_;
  State state_ = State::Connecting;
  bool outgoing_ = false;

  FrameEncoder encoder_;
  std::string output_;  // not empty only while the system refuses more
  bool sendingEnded_ = false;

  FrameDecoder decoder_;
  std::string input_;
  bool framesLeftOver_ = false;  // parsing stopped because the queue was full
  bool inputEnded_ = false;
  bool discardInput_ = false;
  std::atomic<bool> inputHeld_ = false;
  std::atomic<bool> inputPaused_ = false;
  size_t burstLeft_ = 0;     // to read while paused
  LinkTime quietSince_;      // its last read, or its last burst granted
  bool endedStuck_ = false;  // its input stays held while it closes
  std::atomic<bool> awaitsName_ = false;
  LinkTime nameBy_;

  LinkTimeouts timeouts_;
  LinkDeadline sendDeadline_;
  LinkDeadline receiveDeadline_;
  LinkTime nextKeepAlive_;
  LinkTime nextTimeRequest_;
  LinkTime lastSend_;
  LinkTime nextThrottledRead_;
  LinkTime giveUpAt_;  // on the connect, or on the peer's close
};

}  // namespace kiv

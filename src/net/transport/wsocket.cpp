#include "net/transport/wsocket.h"

#include <array>

#include "net/transport/ip_registry.h"
#include "net/transport/net_message_numbers.h"
#include "net/transport/number_setting.h"
#include "net/transport/tcp.h"
#include "net/transport/time_stamps.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// Also the most that a raw stream's record holds.
constexpr size_t kLongestRead = 8196;
constexpr int kBusyQueueCount = 3;
constexpr std::chrono::seconds kThrottledReadPause{1};
constexpr std::chrono::milliseconds kStallBeforeHolding{100};
// Enough to hear the keep-alives of a peer that is held back.
constexpr size_t kHeldRead = 4096;
constexpr std::chrono::seconds kTimeRequestPeriod{341};
constexpr std::chrono::seconds kTimeRequestRetry{5};
constexpr std::chrono::seconds kQuietBeforeTimeRequest{1};

// More than the system buffers for one socket (6 MiB at most, unless the machine is set otherwise),
// so that what has arrived is all taken, and a peer that goes on sending cannot hold a close.
constexpr int kReadsAtClose = 1280;

// A raw link sends a message without its number and its trailer.
constexpr size_t kMessageTrailerSize = 3;

CompressionMode Compression_Of(const ConnectionType& type) {
  if (!type.compressed) return CompressionMode::Off;
  return Compression_Mode_Of(Number_Setting("QZCOMPRESS").value_or(1));
}

}  // namespace

WSocket::WSocket(const NetConnection& connection, const LinkSettings& settings)
    : id_(connection.id),
      medium_(connection.type.medium),
      settings_(settings),
      socket_(connection),
      encoder_(Compression_Of(connection.type), connection.type.security == LinkSecurity::Sealed),
      timeouts_(settings.timeouts),
      giveUpAt_(Link_Now() + 2 * timeouts_.receive) {}

bool WSocket::Connect() {
  std::lock_guard lock(mutex_);
  outgoing_ = true;
  return socket_.StartConnect();
}

void WSocket::Adopt(Descriptor accepted) {
  std::lock_guard lock(mutex_);
  socket_.Adopt(std::move(accepted));
  awaitsName_ = true;
  nameBy_ = Link_Now() + kTimeToName;
}

LinkTime WSocket::NameDeadline() const {
  std::lock_guard lock(mutex_);
  return nameBy_;
}

WSocket::State WSocket::CurrentState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool WSocket::IsBlocked() const {
  std::lock_guard lock(mutex_);
  return !output_.empty();
}

uint32_t WSocket::PeerAddress() const {
  std::lock_guard lock(mutex_);
  return socket_.PeerAddress();
}

// --- The manager's pass

WSocket::Interest WSocket::CurrentInterest() {
  std::lock_guard lock(mutex_);
  short events = 0;
  bool hasWork = state_ == State::Closed;
  if (state_ == State::Connecting) {
    events = socket_.AwaitedEvents();
  } else {
    if (!output_.empty()) events |= POLLOUT;
    const bool reads = !inputPaused_ || burstLeft_ > 0;
    if (!queue_.IsFull() && !InputIsHeld(Link_Now()) && reads) {
      if (!inputEnded_) events |= POLLIN;
      hasWork |= framesLeftOver_ || socket_.HoldsInput();
    }
  }
  // poll() reports a hang-up unasked, so a socket that waits for nothing stays out.
  return {{.fd = events != 0 ? socket_.Handle() : -1, .events = events}, hasWork};
}

WSocket::Outcome WSocket::Tick(short ready, LinkTime now) {
  std::lock_guard lock(mutex_);
  const bool wasBlocked = !output_.empty();
  if (state_ == State::Connecting) {
    PollHandshake(ready, now);
  } else if (state_ != State::Closed) {
    // poll() calls a socket writable only once a third of the system's buffer is free, which a
    // peer that reads slowly may take minutes to free: what waits is offered at every pass, so
    // that each bit the peer takes counts as output that moves.
    if (wasBlocked) Flush();
    Receive(ready, now);
    if (state_ == State::Connected) CheckClocks(now);
    const bool finished = inputEnded_ && output_.empty();
    if (state_ == State::Closing && (finished || now >= giveUpAt_)) FinalClose(now);
  }
  if (state_ == State::Closed || state_ == State::Failed) socket_.CloseHandle();
  return {state_, wasBlocked && output_.empty()};
}

void WSocket::PollHandshake(short ready, LinkTime now) {
  switch (socket_.Poll(ready)) {
    case QAsyncSocket::Progress::Open:
      state_ = State::Connected;
      RenewDeadlines(now);
      RequestTimeWhenDue(now);
      queue_.Post({EntryType::Connected, id_});
      break;
    case QAsyncSocket::Progress::Waiting:
      if (socket_.AwaitedEvents() == 0) giveUpAt_ = now + 2 * timeouts_.receive;
      if (now > giveUpAt_) state_ = State::Failed;
      break;
    case QAsyncSocket::Progress::Failed: state_ = State::Failed; break;
  }
}

// --- Clocks

void WSocket::SetTimeouts(const LinkTimeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
  RenewDeadlines(Link_Now());
}

void WSocket::RestartTimers() {
  std::lock_guard lock(mutex_);
  RenewDeadlines(Link_Now());
}

void WSocket::RenewDeadlines(LinkTime now) {
  nextKeepAlive_ = now + timeouts_.keepAlive;
  Renew(sendDeadline_, now + timeouts_.send);
  Renew(receiveDeadline_, now + timeouts_.receive);
}

void WSocket::Renew(LinkDeadline& deadline, LinkTime until) {
  if (deadline.Renew(until)) Post(LinkEvent::MovingAgain);
}

void WSocket::CheckClocks(LinkTime now) {
  if (awaitsName_ && now >= nameBy_) return DropUnnamedLocked();
  if (!output_.empty()) {
    const LinkDeadline::Verdict verdict = sendDeadline_.Check(now, timeouts_.sendExtension);
    if (verdict == LinkDeadline::Verdict::Warn) Post(LinkEvent::SendSlow);
    if (verdict == LinkDeadline::Verdict::Expired) return EndStuckLocked();
  }
  if (Is_Raw(medium_)) return;

  RequestTimeWhenDue(now);
  if (output_.empty() && now > nextKeepAlive_) Append({});
  const LinkDeadline::Verdict verdict = receiveDeadline_.Check(now, timeouts_.receive);
  if (verdict == LinkDeadline::Verdict::Warn) Post(LinkEvent::ReceiveSlow);
  if (verdict == LinkDeadline::Verdict::Expired) {
    Post(LinkEvent::ReceiveTimedOut);
    BeginClose(CloseReason::ReceiveTimeout);
  }
}

// The side that connected follows the other's clock. Traffic would spoil the measurement.
void WSocket::RequestTimeWhenDue(LinkTime now) {
  if (!outgoing_ || Is_Raw(medium_) || now < nextTimeRequest_) return;
  const bool quiet =
      queue_.PendingCount() < kBusyQueueCount && now >= lastSend_ + kQuietBeforeTimeRequest;
  nextTimeRequest_ = now + (quiet ? kTimeRequestPeriod : kTimeRequestRetry);
  if (!quiet) return;
  std::string request = Time_Sync_Request(settings_.ownCode());
  StampAndPassOn(request, false);
}

bool WSocket::StampAndPassOn(std::string& packet, bool received) {
  const StampResult result =
      Time_Stamp_Packet(packet, {.peerAddress = socket_.PeerAddress(),
                                 .receivedOnAcceptedLink = received && !outgoing_,
                                 .queueIsBusy = queue_.PendingCount() >= kBusyQueueCount});
  if (!result.alert.empty()) settings_.onAlert(result.alert);
  if (result.action == StampResult::Action::SendOver && state_ == State::Connected &&
      HasRoom(packet.size())) {
    Append(packet);
  }
  return result.action == StampResult::Action::PassOn;
}

// --- Sending

SendResult WSocket::SendPacket(std::string_view packet, bool& needsManager) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Connected) return SendResult::Done;
  const bool wasBlocked = !output_.empty();
  if (!HasRoom(packet.size())) return wasBlocked ? SendResult::NoRoom : SendResult::TooLong;

  if (Is_Raw(medium_)) {
    AppendRaw(packet);
  } else if (!Is_Clock_Packet(packet)) {
    Append(packet);
  } else if (std::string ownCopy(packet); StampAndPassOn(ownCopy, false)) {
    Append(ownCopy);
  }
  needsManager = state_ != State::Connected || (!wasBlocked && !output_.empty());
  return SendResult::Done;
}

bool WSocket::HasRoom(size_t packetLength) const {
  return output_.size() + encoder_.FrameBound(packetLength) < kBufferSize;
}

void WSocket::Count(std::atomic<uint32_t> FrameCounters::*counter) {
  ++(counters_.*counter);
  ++(queue_.Counters().*counter);
}

void WSocket::Append(std::string_view packet) {
  Count(packet.empty() ? &FrameCounters::keepAlivesSent : &FrameCounters::dataSent);
  const bool wasBlocked = !output_.empty();
  if (!encoder_.Encode(packet, output_)) {
    Post(LinkEvent::SendOverflow);
    return BeginClose(CloseReason::OverflowOrShutdown);
  }
  if (!wasBlocked) Flush();
}

void WSocket::AppendRaw(std::string_view packet) {
  const std::string_view body = Parse_Packet(packet).body;
  if (body.size() < kMessageNumberSize + kMessageTrailerSize) return Post(LinkEvent::BadRawPacket);
  Count(&FrameCounters::dataSent);
  const bool wasBlocked = !output_.empty();
  output_ +=
      body.substr(kMessageNumberSize, body.size() - kMessageNumberSize - kMessageTrailerSize);
  if (wasBlocked) return;
  // No keep-alives have kept the deadline fresh.
  sendDeadline_.Renew(Link_Now() + timeouts_.send);
  Flush();
}

void WSocket::Flush() {
  while (!output_.empty()) {
    const IoResult sent = socket_.SendRaw(output_);
    if (sent.status == IoResult::Status::WouldBlock) return;
    if (sent.status != IoResult::Status::Done) {
      ReportTlsFailure(sent);
      output_.clear();
      BeginClose(CloseReason::SendError);
      break;
    }
    output_.erase(0, sent.count);
    lastSend_ = Link_Now();
    nextKeepAlive_ = lastSend_ + timeouts_.keepAlive;
    Renew(sendDeadline_, lastSend_ + timeouts_.send);
  }
  if (state_ == State::Closing && !std::exchange(sendingEnded_, true)) socket_.Shutdown();
}

// --- Receiving

bool WSocket::InputIsHeld(LinkTime now) const {
  return endedStuck_ || (inputHeld_ && !output_.empty() && now - lastSend_ >= kStallBeforeHolding);
}

void WSocket::Receive(short ready, LinkTime now) {
  if (inputPaused_) {
    Renew(receiveDeadline_, now + timeouts_.receive);
    return ReadBurst(now);
  }
  burstLeft_ = 0;
  if (queue_.IsFull() || InputIsHeld(now)) {
    // A trickle, so that a peer is not taken for dead because this program is slow.
    if (now < nextThrottledRead_) return;
    nextThrottledRead_ = now + kThrottledReadPause;
    if (framesLeftOver_) Renew(receiveDeadline_, now + timeouts_.receive);
    Read(now, InputIsHeld(now) ? kHeldRead : SIZE_MAX);
  } else if ((ready & ~POLLOUT) != 0 || socket_.HoldsInput()) {
    Read(now);
  } else if (!framesLeftOver_) {
    return;
  }
  ParseFrames(true);
}

std::optional<LinkTime> WSocket::BurstDueSince(LinkTime now) const {
  std::lock_guard lock(mutex_);
  const bool due = state_ == State::Connected && inputPaused_ && burstLeft_ == 0 && !inputEnded_ &&
                   now - quietSince_ >= kQuietBeforeBurst;
  return due ? std::optional(quietSince_) : std::nullopt;
}

void WSocket::GrantBurst() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Connected || !inputPaused_) return;
  burstLeft_ = Tcp_Window_Reopening_Read(socket_.Handle());
  // A peer that has nothing to send would otherwise take every turn.
  quietSince_ = Link_Now();
}

// What a burst brings is passed on as any input is, as far as the queue takes it.
void WSocket::ReadBurst(LinkTime now) {
  if (burstLeft_ == 0) return;
  ParseFrames(true);
  while (burstLeft_ > 0 && !framesLeftOver_ && !discardInput_ && !queue_.IsFull()) {
    const size_t count = Read(now, burstLeft_);
    // Nothing more came: the peer has sent all it had, and nothing holds it up now.
    burstLeft_ = count == 0 ? 0 : burstLeft_ - count;
    ParseFrames(true);
  }
}

size_t WSocket::Read(LinkTime now, size_t most) {
  // The input holds a whole frame of the longest body.
  constexpr size_t kLongestInput = kFrameHeaderSize + kBufferSize;
  std::array<char, kLongestRead> buffer;
  const size_t room = std::min({kLongestInput - input_.size(), most, buffer.size()});
  if (inputEnded_ || room == 0) return 0;

  const IoResult read = socket_.RecvRaw(std::span(buffer).first(room));
  switch (read.status) {
    case IoResult::Status::Done:
      if (!discardInput_) input_.append(buffer.data(), read.count);
      if (state_ == State::Connected) Renew(receiveDeadline_, now + timeouts_.receive);
      quietSince_ = now;
      return read.count;
    case IoResult::Status::WouldBlock: break;
    case IoResult::Status::Ended:
      inputEnded_ = true;
      BeginClose(CloseReason::PeerClosed);
      break;
    case IoResult::Status::Failed:
      inputEnded_ = true;
      output_.clear();
      if (state_ == State::Connected) {
        ReportTlsFailure(read);
        Post(Socket_Error_Event(read.error));
      }
      BeginClose(CloseReason::ReceiveError);
      break;
  }
  return 0;
}

void WSocket::ParseFrames(bool heedQueueLimit) {
  size_t parsed = 0;
  framesLeftOver_ = false;
  while (!discardInput_ && !framesLeftOver_) {
    const size_t size = ParseFrame(std::string_view(input_).substr(parsed));
    if (size == 0) break;
    parsed += size;
    framesLeftOver_ = heedQueueLimit && parsed < input_.size() && queue_.IsFull();
  }
  input_.erase(0, discardInput_ ? input_.size() : parsed);
}

// Returns the bytes used, 0 when no frame is complete.
size_t WSocket::ParseFrame(std::string_view bytes) {
  if (bytes.size() < kFrameHeaderSize && !inputEnded_) return 0;
  const std::optional<NetFrame> frame = NetFrame::ParseHeader(bytes);
  if (!frame && Is_Raw(medium_)) return ParseRawRecord(bytes);
  if (bytes.size() < kFrameHeaderSize) return 0;
  if (!frame || frame->bodyLength > kLongestFrameBody) {
    RejectInput(LinkEvent::ProtocolError);
    return 0;
  }

  const std::string_view body = bytes.substr(kFrameHeaderSize, frame->bodyLength);
  if (body.size() < frame->bodyLength) return 0;
  if (body.empty()) {
    Count(&FrameCounters::keepAlivesReceived);
    return kFrameHeaderSize;
  }
  std::string packet;
  switch (decoder_.Decode(*frame, body, packet)) {
    case FrameDecoder::Result::Packet: Deliver(std::move(packet)); break;
    case FrameDecoder::Result::Broken: RejectInput(LinkEvent::ProtocolError); break;
    case FrameDecoder::Result::NotSealed: RejectInput(LinkEvent::NotSealed); break;
  }
  return kFrameHeaderSize + body.size();
}

size_t WSocket::ParseRawRecord(std::string_view bytes) {
  const size_t length = medium_ == Medium::RawRecords
                            ? std::min(settings_.rawRecordLength, kLongestFrameBody)
                            : bytes.size();
  if (length == 0 || bytes.size() < length) return 0;
  Deliver(std::string(bytes.substr(0, length)));
  return length;
}

void WSocket::Deliver(std::string packet) {
  Count(&FrameCounters::dataReceived);
  EntryType type = EntryType::Packet;
  if (Is_Raw(medium_)) {
    type = medium_ == Medium::RawRecords ? EntryType::RawRecord : EntryType::RawStream;
  } else if (!StampAndPassOn(packet, true)) {
    return PostNaming(packet);
  }
  queue_.Post({type, id_, std::move(packet)});
}

// A node that called in and whose first packet asks the time, as a client's does, is named by it
// all the same: the packet layer gets a packet of its code with nothing in it.
void WSocket::PostNaming(std::string_view clockPacket) {
  if (outgoing_ || counters_.dataReceived != 1) return;
  const PacketView view = Parse_Packet(clockPacket);
  if (view.flaw != PacketView::Flaw::None || !Is_Local_Node(view.source)) return;
  queue_.Post({EntryType::Packet, id_, Build_Packet(view.priority, view.source, {}, {})});
}

// The coders are out of step now, so nothing that follows can be understood.
void WSocket::RejectInput(LinkEvent event) {
  discardInput_ = true;
  Post(event);
  BeginClose(CloseReason::ProtocolError);
}

// --- Closing

void WSocket::EndStuck() {
  std::lock_guard lock(mutex_);
  if (state_ == State::Connected) EndStuckLocked();
}

void WSocket::EndStuckLocked() {
  endedStuck_ = true;
  queue_.Post({EntryType::SendTimedOut, id_});
  output_.clear();
  BeginClose(CloseReason::SendTimeout);
}

void WSocket::DropUnnamed() {
  std::lock_guard lock(mutex_);
  DropUnnamedLocked();
}

// Nothing is owed to a peer that has not said who it is.
void WSocket::DropUnnamedLocked() {
  if (state_ == State::Closed || state_ == State::Failed) return;
  Post(LinkEvent::NotIdentified);
  awaitsName_ = false;
  state_ = State::Closed;
}

void WSocket::Close(CloseReason reason) {
  std::lock_guard lock(mutex_);
  BeginClose(reason);
}

void WSocket::BeginClose(CloseReason reason) {
  if (state_ != State::Connecting && state_ != State::Connected) return;
  if (Log_Is_On()) {
    Post(LinkEvent::CloseReport, fmt::format("TCP-Close-Value : {}", static_cast<int>(reason)));
  }
  IPR_Update(id_, [](NetConnection& connection) { connection.via = Via::NoneLeft; });
  if (state_ == State::Connecting) {
    state_ = State::Closed;
    return;
  }
  state_ = State::Closing;
  giveUpAt_ = Link_Now() + timeouts_.linger;
  Flush();
}

// What has arrived is posted however full the queue is. A link whose input was held or paused takes
// no more than it has read: its peer was being kept back.
void WSocket::FinalClose(LinkTime now) {
  ParseFrames(false);
  const int reads = InputIsHeld(now) || inputPaused_ ? 0 : kReadsAtClose;
  for (int read = 0; read < reads && Read(now) != 0; ++read) ParseFrames(false);
  state_ = State::Closed;
}

void WSocket::Post(LinkEvent event, std::string text) {
  queue_.PostEvent(id_, event, std::move(text));
}

void WSocket::ReportTlsFailure(const IoResult& failure) {
  if (!socket_.UsesTls() || !Log_Is_On()) return;
  queue_.PostEvent(socket_.Connection().address, LinkEvent::TlsError,
                   std::generic_category().message(failure.error));
}

}  // namespace kiv

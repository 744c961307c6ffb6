#include "net/transport/socket_manager.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/security/tls_setup.h"
#include "net/transport/ip_registry.h"
#include "net/transport/node_code.h"
#include "net/transport/number_setting.h"
#include "net/transport/tcp.h"
#include "platform/environment.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// Only the clocks need the thread to wake by itself.
constexpr int kClockTickMillis = 100;
constexpr std::chrono::seconds kClosePatience{10};
constexpr std::chrono::seconds kAcceptPause{1};
// However many links are held back, the bursts that they read are this far apart at the least.
constexpr std::chrono::milliseconds kBurstSpacing{100};

using Link = std::shared_ptr<WSocket>;

// Links that have not named themselves may take half the descriptors that the process may open;
// the rest are kept for the links that have.
size_t Room_For_Unnamed_Links() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return std::max<size_t>(limit.rlim_cur / 2, 1);
}

struct WListenSocket {
  Descriptor handle;
  ConnectionType linkType;
  uint32_t address = INADDR_ANY;  // as QZLADDR names it
  uint16_t port = 0;
};

class SocketManager {
 public:
  bool Start(SocketManagerOptions options);
  void Stop();
  void Wake() const { eventfd_write(wakeUp_.Get(), 1); }

  ConnectResult Connect(const NetConnection& connection);
  bool IsOwnListener(const NetConnection& connection);
  Link Find(ConnectionId id);
  std::vector<Link> AllLinks();

 private:
  void Run();
  void Serve(const Link& link, short ready, LinkTime now);
  void GrantBurst(const std::vector<Link>& links, LinkTime now);
  void AcceptAll(const WListenSocket& listener, LinkTime now);
  // The one that has waited longest, when `unnamedRoom_` are waiting. False when none waits.
  bool DropOldestUnnamed(bool evenWithRoom, LinkTime now);
  void Retire(ConnectionId id, WSocket::State state);
  void Register(const Link& link);
  void OpenListener(const ConnectionType& type);
  std::shared_ptr<const WListenSocket> Listener();

  // It lives as long as the process, so that any thread may wake the manager at any time.
  const Descriptor wakeUp_{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  SocketManagerOptions options_;
  std::atomic<bool> running_ = false;
  std::atomic<bool> listenerWanted_ = false;
  std::thread thread_;

  std::mutex mutex_;  // never held while a link is called
  std::condition_variable linkRetired_;
  std::unordered_map<ConnectionId, Link> links_;
  std::shared_ptr<const WListenSocket> listener_;
  bool stopping_ = true;

  LinkTime acceptAgainAt_;  // the thread's own
  LinkTime nextBurstAt_;    // and so is this
  const size_t unnamedRoom_ = Room_For_Unnamed_Links();
};

// Never destroyed: a program may end while the thread runs.
SocketManager& Manager() {
  static SocketManager& manager = *new SocketManager;
  return manager;
}

bool SocketManager::Start(SocketManagerOptions options) {
  if (running_ || !wakeUp_.IsOpen()) return running_;
  options_ = std::move(options);
  listenerWanted_ = options_.listens;
  running_ = true;
  try {
    thread_ = std::thread(&SocketManager::Run, this);
  } catch (const std::system_error&) {
    running_ = false;
  }
  std::lock_guard lock(mutex_);
  stopping_ = !running_;
  return running_;
}

void SocketManager::Stop() {
  if (!running_) return;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  listener_.reset();
  lock.unlock();
  for (const Link& link : AllLinks()) link->Close(CloseReason::OverflowOrShutdown);
  Wake();

  lock.lock();
  linkRetired_.wait_for(lock, kClosePatience, [this] { return links_.empty(); });
  lock.unlock();
  running_ = false;
  Wake();
  thread_.join();

  lock.lock();
  links_.clear();
  Tls_Release();
}

Link SocketManager::Find(ConnectionId id) {
  std::lock_guard lock(mutex_);
  const auto found = links_.find(id);
  return found == links_.end() ? nullptr : found->second;
}

std::vector<Link> SocketManager::AllLinks() {
  std::lock_guard lock(mutex_);
  std::vector<Link> all;
  all.reserve(links_.size());
  for (const auto& [id, link] : links_) all.push_back(link);
  return all;
}

std::shared_ptr<const WListenSocket> SocketManager::Listener() {
  std::lock_guard lock(mutex_);
  return listener_;
}

void SocketManager::Register(const Link& link) {
  std::lock_guard lock(mutex_);
  if (!stopping_) links_[link->Id()] = link;
}

ConnectResult SocketManager::Connect(const NetConnection& connection) {
  if (!running_) return ConnectResult::Failed;
  if (connection.address == 0 || IsOwnListener(connection)) return ConnectResult::NoAddress;
  if (Find(connection.id)) return ConnectResult::AlreadyConnected;

  const auto fail = [&](ConnectResult result) {
    PacketQueue::Get().PostEvent(connection.id, LinkEvent::ConnectFailed);
    return result;
  };
  if (connection.type.security == LinkSecurity::Tls) {
    const TlsSetupResult setup = Tls_Client_Setup();
    if (setup == TlsSetupResult::NoLibrary) return fail(ConnectResult::TlsUnavailable);
    if (setup != TlsSetupResult::Ready) return fail(ConnectResult::BadCertificates);
  }
  if (listenerWanted_.exchange(false)) {
    OpenListener(connection.type);
    // The connect that opens the listener may be the one to it.
    if (IsOwnListener(connection)) return ConnectResult::NoAddress;
  }

  const auto link = std::make_shared<WSocket>(connection, options_.links);
  const bool started = link->Connect();
  if (started) Register(link);
  Wake();
  return started ? ConnectResult::Started : fail(ConnectResult::Failed);
}

// The program would be its own peer. A listener on every address is never taken for one, and
// other programs may listen on the same address with ports of their own.
bool SocketManager::IsOwnListener(const NetConnection& connection) {
  const std::shared_ptr<const WListenSocket> listener = Listener();
  return listener && listener->address != INADDR_ANY && listener->address == connection.address &&
         listener->port == connection.port;
}

void SocketManager::OpenListener(const ConnectionType& type) {
  const int port = Number_Setting("QZLPORT").value_or(0);
  if (port <= 0) return;
  // Every local address, unless QZLADDR names one: dotted, or a host name.
  const std::string named = environment::Get("QZLADDR").value_or("");
  in_addr dotted{};
  uint32_t address = INADDR_ANY;
  if (inet_pton(AF_INET, named.c_str(), &dotted) == 1) {
    address = dotted.s_addr;
  } else if (!named.empty() && (address = Resolve_Host(named)) == 0) {
    return Log_Error(fmt::format("Error. The address {} to listen on is not known.", named));
  }
  auto listener = std::make_shared<WListenSocket>(
      WListenSocket{.handle = Listen_On_Port(static_cast<uint16_t>(port), address),
                    .linkType = type,
                    .address = address,
                    .port = static_cast<uint16_t>(port)});
  if (!listener->handle.IsOpen()) {
    // The program hears of it as of a listener that cannot accept: no link can reach it.
    PacketQueue::Get().PostEvent(0, LinkEvent::ConnectFailed);
    return Log_Error(fmt::format("Error. Port {} could not be opened for listening.", port));
  }
  listener->linkType.medium = Medium::Plain;
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void SocketManager::Run() {
  constexpr size_t kWakeUpSlot = 0;
  constexpr size_t kListenerSlot = 1;
  constexpr size_t kFirstLinkSlot = 2;
  std::vector<pollfd> waits;
  while (running_) {
    const std::vector<Link> links = AllLinks();
    const std::shared_ptr<const WListenSocket> listener = Listener();
    const bool accepting = listener && Link_Now() >= acceptAgainAt_;
    waits = {{.fd = wakeUp_.Get(), .events = POLLIN},
             {.fd = accepting ? listener->handle.Get() : -1, .events = POLLIN}};
    bool hasWork = false;
    for (const Link& link : links) {
      const WSocket::Interest interest = link->CurrentInterest();
      waits.push_back(interest.wait);
      hasWork |= interest.hasWork;
    }

    poll(waits.data(), waits.size(), hasWork ? 0 : kClockTickMillis);

    const LinkTime now = Link_Now();
    if (eventfd_t count = 0; waits[kWakeUpSlot].revents != 0) eventfd_read(wakeUp_.Get(), &count);
    for (size_t i = 0; i < links.size(); ++i) {
      Serve(links[i], waits[kFirstLinkSlot + i].revents, now);
    }
    if (waits[kListenerSlot].revents != 0) AcceptAll(*listener, now);
    GrantBurst(links, now);
  }
}

// To the held link that has waited longest for one, so that each has its turn; what they let in
// together is bounded by their spacing and by what the program says it may take.
void SocketManager::GrantBurst(const std::vector<Link>& links, LinkTime now) {
  if (now < nextBurstAt_) return;
  Link due;
  LinkTime dueSince = LinkTime::max();
  for (const Link& link : links) {
    const std::optional<LinkTime> since = link->BurstDueSince(now);
    if (since && *since < dueSince) {
      due = link;
      dueSince = *since;
    }
  }
  if (!due) return;
  // Asked no more often than bursts come, since the program counts its links to answer.
  nextBurstAt_ = now + kBurstSpacing;
  if (options_.mayReadHeldLinks()) due->GrantBurst();
}

void SocketManager::Serve(const Link& link, short ready, LinkTime now) {
  const WSocket::Outcome outcome = link->Tick(ready, now);
  if (outcome.state == WSocket::State::Closed || outcome.state == WSocket::State::Failed) {
    Retire(link->Id(), outcome.state);
  }
  if (outcome.drained && options_.onRoomToSend) options_.onRoomToSend();
}

// The link goes first, since the program may answer the news by connecting again under its id.
void SocketManager::Retire(ConnectionId id, WSocket::State state) {
  std::unique_lock lock(mutex_);
  links_.erase(id);
  lock.unlock();
  linkRetired_.notify_all();
  if (state == WSocket::State::Failed) {
    PacketQueue::Get().PostEvent(id, LinkEvent::ConnectFailed);
  } else {
    PacketQueue::Get().Post({EntryType::Closed, id});
  }
}

void SocketManager::AcceptAll(const WListenSocket& listener, LinkTime now) {
  for (;;) {
    Descriptor accepted(
        accept4(listener.handle.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!accepted.IsOpen()) {
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) return;
      if ((errno == EMFILE || errno == ENFILE) && DropOldestUnnamed(true, now)) continue;
      break;
    }
    DropOldestUnnamed(false, now);
    const auto link = std::make_shared<WSocket>(
        NetConnection{.id = IPR_New_Id(), .type = listener.linkType}, options_.links);
    link->Adopt(std::move(accepted));
    Register(link);
    Serve(link, 0, now);
  }
  // Out of descriptors, most likely. The listener would stay readable and the thread would spin.
  acceptAgainAt_ = now + kAcceptPause;
  PacketQueue::Get().PostEvent(0, LinkEvent::ConnectFailed);
}

bool SocketManager::DropOldestUnnamed(bool evenWithRoom, LinkTime now) {
  Link oldest;
  LinkTime oldestDeadline;
  size_t unnamed = 0;
  for (const Link& link : AllLinks()) {
    if (!link->AwaitsName()) continue;
    ++unnamed;
    const LinkTime deadline = link->NameDeadline();
    if (!oldest || deadline < oldestDeadline) {
      oldest = link;
      oldestDeadline = deadline;
    }
  }
  if (!oldest || (!evenWithRoom && unnamed < unnamedRoom_)) return false;
  oldest->DropUnnamed();
  Serve(oldest, 0, now);  // its descriptor is free again at once
  return true;
}

}  // namespace

bool Socket_Manager_Start(SocketManagerOptions options) {
  return Manager().Start(std::move(options));
}

void Socket_Manager_Stop() { Manager().Stop(); }

void Socket_Manager_Wake() { Manager().Wake(); }

ConnectResult Socket_Connect_Node(const NetConnection& connection) {
  return Manager().Connect(connection);
}

SendResult Socket_Send(ConnectionId id, std::string_view packet) {
  const Link link = Manager().Find(id);
  if (!link) return SendResult::Done;
  bool needsManager = false;
  const SendResult result = link->SendPacket(packet, needsManager);
  if (needsManager) Manager().Wake();
  return result;
}

bool Socket_Close_Node(ConnectionId id) {
  const Link link = Manager().Find(id);
  if (!link) return false;
  link->Close(CloseReason::Requested);
  Manager().Wake();
  return true;
}

bool Socket_Set_Timeouts(ConnectionId id, int seconds) {
  const Link link = Manager().Find(id);
  if (!link || link->CurrentState() == WSocket::State::Connecting) return false;
  link->SetTimeouts(LinkTimeouts::FromSeconds(seconds));
  return true;
}

void Socket_Hold_Input(ConnectionId id, bool held) {
  const Link link = Manager().Find(id);
  if (!link) return;
  link->HoldInput(held);
  if (!held) Manager().Wake();
}

void Socket_Mark_Named(ConnectionId id) {
  if (const Link link = Manager().Find(id)) link->MarkNamed();
}

void Socket_Pause_Input(ConnectionId id, bool paused) {
  const Link link = Manager().Find(id);
  if (!link) return;
  link->PauseInput(paused);
  if (!paused) Manager().Wake();
}

void Socket_End_Stuck(ConnectionId id) {
  const Link link = Manager().Find(id);
  if (!link) return;
  link->EndStuck();
  Manager().Wake();
}

bool Socket_Is_Blocked(ConnectionId id) {
  const Link link = Manager().Find(id);
  return link && link->IsBlocked();
}

bool Socket_Exists(ConnectionId id) { return Manager().Find(id) != nullptr; }

uint32_t Socket_Peer_Address(ConnectionId id) {
  const Link link = Manager().Find(id);
  return link ? link->PeerAddress() : 0;
}

std::optional<FrameCounts> Socket_Frame_Counts(ConnectionId id) {
  const Link link = Manager().Find(id);
  if (!link) return std::nullopt;
  return link->Counts();
}

void Socket_Restart_All_Timers() {
  for (const Link& link : Manager().AllLinks()) link->RestartTimers();
}

}  // namespace kiv

/*
 * Recognises the two messages by the number at the start of their body and writes stamps into them
 * in place, so a packet never changes its length. An index inside the body says where the next
 * stamp goes. A route trace gains a stamp and travels on; a clock message goes back and forth
 * between two peers until its last slot is filled, when Adjust_Clock turns the collected times
 * into a clock offset. Other packets are left untouched.
 */
#include "net/transport/time_stamps.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <span>

#include "net/transport/net_message_numbers.h"
#include "net/transport/packet_layout.h"
#include "platform/bytes.h"
#include "qz/base/clock.h"
#include "qz/base/language.h"
#include "qz/base/time_offsets.h"

namespace kiv {
namespace {

using message_numbers::kClockSync;
using message_numbers::kRouteTrace;

// Offsets in the body.
constexpr size_t kIndexOffset = 97;
// Three columns of six slots of four bytes: seconds, milliseconds and units per second. Slot 3,
// for example, has its parts at 111, 135 and 159.
constexpr size_t kStampsOffset = 99;
constexpr size_t kMillisOffset = 123;
constexpr size_t kUnitsOffset = 147;
constexpr size_t kSyncStampsEnd = 171;

constexpr size_t kRouteStampSize = 8;
constexpr size_t kSlotSize = 4;
constexpr size_t kSyncBodySize = 191;
constexpr Priority kSyncPriority = 4;
constexpr uint32_t kMillisInSecond = 1000;
constexpr int64_t kLongestExchangeSeconds = 5;

// The side that asks fills 2 and 5, its peer 3 and 4.
enum Slot : size_t { kAsked = 2, kPeerReceived = 3, kPeerAnswered = 4, kAnswerReceived = 5 };

struct Stamp {
  uint32_t seconds;
  uint32_t millis;
  uint32_t unit;

  // Widened before multiplying, since present-day seconds times 1000 do not fit in 32 bits.
  int64_t Total() const { return int64_t{seconds} * kMillisInSecond + millis; }
};

// Up to two characters before the digits are passed over.
int Body_Code(std::string_view body) {
  std::string_view digits = body.substr(0, kMessageNumberSize);
  while (!digits.empty() && !Is_Digit(digits.front())) digits.remove_prefix(1);
  // Stays 0 when there are no digits, which matches neither message. Leading zeros do not matter:
  // "099" gives 99.
  int code = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), code);
  return code;
}

// Peers exchange wall-clock time: seconds since 1970 as if the local zone were UTC.
uint32_t Local_Seconds(time_t seconds) {
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  // mktime reads the UTC parts as local time and so returns the seconds less the zone's offset;
  // taking that from twice the seconds adds the offset. In a zone five hours behind UTC, mktime
  // gives seconds + 18000, and the result is seconds - 18000.
  return static_cast<uint32_t>(2 * seconds - std::mktime(&parts));
}

void Write_Stamp(std::span<char> body, size_t slot) {
  if (slot < kAsked) Clock_Reset();
  // True for the peer's slots 3 and 4. The asking side stamps 2 and 5 with the raw clock, from
  // which Adjust_Clock measures the offset.
  const bool answering = slot % 4 == 0 || slot % 4 == 3;
  const ClockMillis now = answering ? Clock_Time_Millis() : Clock_Time_Millis_Raw();
  Store(&body[kStampsOffset + slot * kSlotSize], Local_Seconds(now.seconds));
  Store(&body[kMillisOffset + slot * kSlotSize], now.millis);
  Store(&body[kUnitsOffset + slot * kSlotSize], kMillisInSecond);
}

Stamp Read_Stamp(std::span<const char> body, size_t slot) {
  return {Load<uint32_t>(&body[kStampsOffset + slot * kSlotSize]),
          Load<uint32_t>(&body[kMillisOffset + slot * kSlotSize]),
          Load<uint32_t>(&body[kUnitsOffset + slot * kSlotSize])};
}

// Returns the alert when the exchange took too long to be trusted.
std::string Adjust_Clock(std::span<const char> body, bool queueIsBusy) {
  const Stamp asked = Read_Stamp(body, kAsked);
  const Stamp received = Read_Stamp(body, kPeerReceived);
  const Stamp answered = Read_Stamp(body, kPeerAnswered);
  const Stamp back = Read_Stamp(body, kAnswerReceived);

  // While the offset is still 0, an exchange is accepted however long it took. A busy queue also
  // lifts the limit.
  if (Clock_Get_Offset() != 0 && asked.unit != 0 && received.unit != 0 && !queueIsBusy) {
    const double heldByPeer =
        std::abs(static_cast<double>(answered.seconds) - received.seconds) * asked.unit;
    // Asked at 10.000 s and back at 16.200 s makes 6200 against a limit of 5000, so the clock
    // stays as it is.
    if (std::abs(back.Total() - asked.Total()) > kLongestExchangeSeconds * asked.unit ||
        heldByPeer > static_cast<double>(kLongestExchangeSeconds * received.unit)) {
      return fmt::format("{} {} {} {} {} {}",
                         Localized({"ALERTA: Ajuste de hora rechazado por diferencia",
                                    "ALERT: Time adjustment rejected by difference"}),
                         asked.seconds, received.seconds, answered.seconds, back.seconds,
                         asked.unit);
    }
  }
  const int64_t peerTime = received.Total() - (received.unit == 0 ? received.millis : 0);
  // From here on the peer's time is DS time, and stands for UTC.
  Set_DS_Offset(received.seconds, 0);
  const int64_t toLocalTime = int64_t{DS_Local_Difference(received.seconds)} * kMillisInSecond;
  // Takes both trips as equally long, so the peer's reading belongs to the middle of the exchange.
  // Asked at 100.000, back at 100.200 and received by the peer at 107.100 gives 107.100 - 100.100
  // = 7.000 s, before the local difference is added.
  Clock_Set_Offset(toLocalTime + peerTime - (asked.Total() + back.Total()) / 2);
  return {};
}

// A request starts with index 8: its sender fills slot 2 and sets 12. The peer fills 3 and 4, sets
// 20 and sends it back. The asking side fills 5, adjusts its clock and drops the packet.
StampResult Stamp_Clock_Sync(std::span<char> body, const StampContext& context) {
  if (body.size() < kSyncStampsEnd) return {StampResult::Action::Drop};
  const size_t index = Load<uint16_t>(&body[kIndexOffset]);
  size_t slot = index / kSlotSize;
  // The index comes from the packet, so it must fall on a slot boundary and within the six slots
  // before anything is written. From an accepted link only slot 3 is taken, as slot 5 would set
  // this clock.
  if (index % kSlotSize != 0 || slot > kAnswerReceived ||
      (context.receivedOnAcceptedLink && slot != kPeerReceived)) {
    return {StampResult::Action::Drop};
  }

  Write_Stamp(body, slot);
  if (slot == kAnswerReceived) {
    return {StampResult::Action::Drop, Adjust_Clock(body, context.queueIsBusy)};
  }
  // Odd slots are arrivals, and the departure follows at once.
  if (slot % 2 == 1) Write_Stamp(body, ++slot);
  Store(&body[kIndexOffset], static_cast<uint16_t>((slot + 1) * kSlotSize));
  return {StampResult::Action::SendOver};
}

// Adds eight bytes per call, the address and then the microseconds, for as long as the body has
// room. A body of 115 bytes holds two stamps; after that it passes unchanged.
void Stamp_Route(std::span<char> body, uint32_t peerAddress) {
  if (body.size() < kStampsOffset) return;
  const size_t index = Load<uint16_t>(&body[kIndexOffset]);
  if (kStampsOffset + index + kRouteStampSize > body.size()) return;
  Store(&body[kStampsOffset + index], peerAddress);
  Store(&body[kStampsOffset + index + sizeof peerAddress], Elapsed_Micros());
  Store(&body[kIndexOffset], static_cast<uint16_t>(index + kRouteStampSize));
}

}  // namespace

bool Is_Clock_Packet(std::string_view packet) {
  const int code = Body_Code(Parse_Packet(packet).body);
  return code == kRouteTrace || code == kClockSync;
}

StampResult Time_Stamp_Packet(std::string& packet, const StampContext& context) {
  const std::string_view found = Parse_Packet(packet).body;
  const int code = Body_Code(found);
  if (code != kRouteTrace && code != kClockSync) return {};

  // The same bytes as the parsed body, but writable. The packet must not be resized while this is
  // in use.
  const std::span<char> body =
      std::span(packet).subspan(found.data() - packet.data(), found.size());
  if (code == kClockSync) return Stamp_Clock_Sync(body, context);
  Stamp_Route(body, context.peerAddress);
  return {};
}

std::string Time_Sync_Request(NodeCode ownCode) {
  ByteWriter body;
  body.Bytes(Message_Tag<kClockSync>()).U32(ownCode).Zeros(kSyncBodySize - body.Size());
  // Slot 2 is the first to be stamped, which Time_Stamp_Packet must do before the request is sent.
  body.WriteAt<uint16_t>(kIndexOffset, kAsked * kSlotSize);
  return Build_Packet(kSyncPriority, ownCode, {}, body.View(), PacketOrigin::SocketLayer);
}

}  // namespace kiv

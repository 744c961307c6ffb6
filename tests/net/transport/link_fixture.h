// A running socket manager, with the test in the place of the node layer.
#pragma once

#include <gmock/gmock.h>

#include "net/transport/ip_registry.h"
#include "net/transport/socket_manager.h"
#include "platform/environment.h"
#include "qz/base/clock.h"
#include "qz/base/trace_log.h"
#include "support/children.h"
#include "support/servers/node_peer.h"

namespace kiv::test {

class LinkFixture : public testing::Test {
 protected:
  void Start(SocketManagerOptions options = {}) {
    queue.Init({.onRoom = Socket_Manager_Wake});
    ASSERT_TRUE(Socket_Manager_Start(std::move(options)));
  }

  void TearDown() override {
    queue.Shutdown();
    Socket_Manager_Stop();
    IPR_Clear();
    Log_Switch(false);
    Log_Close();
    for (const std::string& name : settings_) Remove_Variable(name);
    // A link that this test connected follows its peer's clock, by a millisecond or so even on
    // this machine, and the program's clock is the process's.
    Clock_Set_Offset(clockOffset_);
  }

  void Set(const std::string& name, const std::string& value) {
    Set_Variable(name, value);
    settings_.push_back(name);
  }

  static NetConnection Connection(uint16_t port, std::string type, ProxySettings proxy = {}) {
    return NET_New_Connection({.name = "$",
                               .type = std::move(type),
                               .target = "127.0.0.1",
                               .port = port,
                               .proxy = std::move(proxy)});
  }

  ConnectionId Connect(uint16_t port, std::string type = "NOCRYPT", ProxySettings proxy = {}) {
    const NetConnection connection = Connection(port, std::move(type), std::move(proxy));
    EXPECT_EQ(Socket_Connect_Node(connection), ConnectResult::Started);
    return connection.id;
  }

  // Starts as a server of that type, by a connect that fails.
  uint16_t Listen(const std::string& type) {
    const uint16_t port = Free_Port();
    Set("QZLPORT", std::to_string(port));
    Start({.listens = true});
    Connect(Free_Port(), type);
    EXPECT_EQ(Next(), "event 7");
    return port;
  }

  // The next entry in words: a packet's body, raw bytes, "connected", "closed" or "event 17".
  std::string Next() {
    if (!queue.Wait(kPatience)) return "(nothing)";
    last = *queue.Take();
    switch (last.type) {
      case EntryType::Packet: return std::string(Parse_Packet(last.data).body);
      case EntryType::Connected: return "connected";
      case EntryType::Closed: return "closed";
      case EntryType::SendTimedOut: return "send timed out";
      case EntryType::Event: return fmt::format("event {}", static_cast<int>(last.event));
      default: return last.data;
    }
  }

  std::vector<std::string> Next(size_t count) {
    std::vector<std::string> entries;
    while (entries.size() < count) entries.push_back(Next());
    return entries;
  }

  static std::string Logged() {
    Log_Close();
    return Read_File("qz.log");
  }

  PacketQueue& queue = PacketQueue::Get();
  QueueEntry last;

 private:
  std::vector<std::string> settings_;
  const int64_t clockOffset_ = Clock_Get_Offset();
};

}  // namespace kiv::test

// Programs that ask for transfers and print their events: one that connects to a web server, and
// nodes between which the test passes files.
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <zlib.h>

#include "builder/transfers.h"
#include "platform/archives/archive_files.h"
#include "platform/archives/gzip.h"
#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"
#include "support/servers/nginx.h"
#include "support/servers/node_peer.h"

namespace kiv::builder {

using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

inline constexpr std::time_t kPublished = 1'700'000'000;

// Bytes that do not pack.
inline std::string Noise(size_t size) {
  std::string bytes(size, 0);
  uint32_t state = 1;
  for (char& byte : bytes) byte = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  return bytes;
}

inline void Publish(const fs::path& path, std::string_view content, std::time_t time = kPublished) {
  Write_File(path, content);
  Set_Modification_Time(path, time);
}

inline void Publish_Packed(const fs::path& path, std::string_view content,
                           std::time_t time = kPublished) {
  Publish(path, content, time);
  Gzip_File(path);
}

// The line of an update's list that offers this file with this content, under its name with
// backslashes.
inline std::string List_Entry(std::string_view name, std::string_view content, char flag = 'O',
                              std::string_view text = "") {
  const auto crc =
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  return fmt::format("O`{}`a`{}`20231114`120000`0`{}`{}`{}`\r\n", flag, name, crc, content.size(),
                     text);
}

// Prints the number of each event but progress, and ends the program after `count` of them.
inline void Print_Transfer_Events(ProgramBuilder& program, int count) {
  const MessageHandle event = Transfer_Event_Message(program);
  const Expr seen = program.Variable(Int32("vistos"));
  On_Arrival(program, event, [&](Code& code) {
    code.If(event["evento"] != 52, [&] {
      code.Print(event["evento"]);
      code.Set(seen, seen + 1);
      code.If(seen == count, [&] { code.Finish(); });
    });
  });
}

// A node that connects to the test, which plays its server and passes packets between nodes. Once
// connected it runs `whenConnected`; it ends after `events` transfer events.
struct RelayedNode {
  RelayedNode(
      const char* name, int events, const Body& whenConnected = [](Code&) {}) {
    program.Header().networkFlags = kRoutingNode;
    const MessageHandle notice = Net_Event_Message(program);
    On_Arrival(program, notice, [&](Code& code) {
      code.If(notice["evento"] == kConnectedEvent, [&] { whenConnected(code); });
    });
    Print_Transfer_Events(program, events);
    program.Start([&](Code& code) {
      Name_Node(code, name);
      Connect(code, {"$", fmt::format("127.0.0.1:{}", server.Port()), "NOCRYPT"});
      Serve(code);
    });
  }
  void Start(std::vector<std::string> environment = {}) {
    environment.insert(environment.end(),
                       {fmt::format("QZLPORT={}", test::Free_Port()), "no_proxy=*"});
    // What else the machine writes meanwhile cannot leave the unpacking too little room.
    running = installation.Start(program, {.environment = test::With_Roomy_Disk(environment)});
    link.emplace(server.Accept(), "ME00");
  }
  // Where files between nodes are made, sent from and received.
  fs::path Arrivals() const { return base / "datos/hoy/tmp"; }

  ProgramBuilder program;
  test::TcpListener server;
  test::Installation installation;
  const fs::path base = installation.Directory().parent_path();
  std::unique_ptr<test::RunningProgram> running;
  std::optional<test::NodePeer> link;
  test::RunResult last;  // once relayed
};

// Passes the sender's files to the receiver, started with these settings, until the sender has
// ended. Gives the events of both.
inline std::vector<std::string> Relay(RelayedNode& sender, RelayedNode& receiver,
                                      std::vector<std::string> receiverEnvironment = {}) {
  receiver.Start(std::move(receiverEnvironment));
  sender.Start();
  while (const auto packet = sender.link->ReceivePacket()) {
    if (packet->body.starts_with("884")) receiver.link->SendBody(packet->body);
  }
  sender.link->Close();
  while (receiver.link->ReceivePacket()) continue;
  receiver.link->Close();
  sender.last = sender.running->Finish();
  receiver.last = receiver.running->Finish();
  std::vector<std::string> events = sender.last.printed;
  std::ranges::copy(receiver.last.printed, std::back_inserter(events));
  return events;
}

class AgentFixture : public testing::Test {
 protected:
  static Connection To(uint16_t port, const char* type = "HTTP") {
    return {.node = "WEB1",
            .address = fmt::format("127.0.0.1:{}", port),
            .type = type,
            .via = "DC",
            .directory = "mta"};
  }

  std::unique_ptr<test::RunningProgram> Start(const Connection& connection, int events,
                                              const Body& requests) {
    ProgramBuilder program;
    program.Header().networkFlags = kDirectNode;
    const MessageHandle notice = Net_Event_Message(program);
    On_Arrival(program, notice, [&](Code& code) {
      code.If(notice["evento"] == kAgentConnectedEvent, [&] { requests(code); });
      code.If(notice["evento"] == kAgentFailedEvent || notice["evento"] == kAgentDisconnectedEvent,
              [&] {
                code.Print(notice["evento"]);
                code.Finish();
              });
    });
    Print_Transfer_Events(program, events);
    program.Start([&](Code& code) {
      Connect(code, connection);
      Serve(code);
    });
    return installation.Start(program, Options());
  }

  // Downloads are unpacked and updates installed only where a tenth of the disk stays free; what
  // else the machine writes meanwhile cannot leave the program too little room.
  test::RunOptions Options() const {
    test::RunOptions withRoom = options;
    withRoom.environment = test::With_Roomy_Disk(std::move(withRoom.environment));
    return withRoom;
  }

  std::vector<std::string> Finish(test::RunningProgram& running) {
    last = running.Finish();
    EXPECT_EQ(last.exitCode, 0) << last.errors << last.log;
    return last.printed;
  }

  std::vector<std::string> Events(const Connection& connection, int events, const Body& requests) {
    return Finish(*Start(connection, events, requests));
  }

  test::Installation installation;
  const fs::path base = installation.Directory().parent_path();
  test::RunOptions options{.trace = "R"};
  test::RunResult last;
};

// An installation of version v1 whose server offers, to be installed at once, a new content of
// objetos/mesa/a.fed.
class OneFileUpdate : public AgentFixture {
 protected:
  OneFileUpdate() {
    Write_File(base / "objetos/cur.ver", "v1\r\n");
    Write_File(base / "objetos/mesa/a.fed", "viejo");
    Publish_Packed(remote / "objetos/mesa/a.fed", "nuevo");
    const std::string list = "$DIRECTO\r\n" + List_Entry(R"(objetos\mesa\a.fed)", "nuevo");
    Publish_Packed(remote / "objetos/mesa.aa", list, kPublished + 10);
    Publish(remote / "objetos/mesa.aa", list, kPublished + 10);
  }

  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
};

}  // namespace kiv::builder

// The statements that connect programs and send messages between them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "builder/program_builder.h"

namespace kiv::builder {

// Values of ProgramHeader::networkFlags.
inline constexpr uint16_t kDirectNode = 0x1;   // sends straight over its links
inline constexpr uint16_t kRoutingNode = 0x4;  // goes through its server, and accepts links
inline constexpr uint16_t kServerNode = 0xC;

// Message 000, with the items "equipo", "puerto", "evento", "texto", "valor", "via", "proxy" and
// "direccion".
MessageHandle Net_Event_Message(ProgramBuilder& program);

// Values of its "evento".
inline constexpr int kConnectedEvent = 1;
inline constexpr int kDisconnectedEvent = 2;
inline constexpr int kConnectFailedEvent = 3;
// The scheduler asks a program that is on the network to end; "texto" is "F".
inline constexpr int kCloseRequestEvent = 10;

void On_Arrival(ProgramBuilder& program, const MessageHandle& message, const Body& body);

struct ProxyOperands {
  Expr address;  // "host:port"
  Expr authentication = "";
  Expr user = "";
  Expr password = "";
  Expr domain = "";
};

struct Connection {
  Expr node;
  Expr address;  // "host:port"
  std::optional<Expr> type{};
  std::optional<ProxyOperands> proxy{};
  std::optional<Expr> via{};
  std::optional<Expr> link{};
  std::optional<Expr> directory{};
  std::optional<Expr> dialUp{};
};

void Name_Node(Code& code, const Expr& name);
void Connect(Code& code, const Connection& connection, const Block& onFailure = {});
void Disconnect(Code& code, const Expr& node, const Block& onFailure = {});

// Opens the port in QZLPORT for links of that type, as programs do: by a connect that fails, to
// this node. A port that cannot be opened comes as a failed connect of no node.
inline constexpr std::string_view kListeningNode = "NADA";
void Listen(Code& code, const Expr& type);

struct SentPart {
  SentPart(const MessageHandle& message) : number(message.Number()) {}
  SentPart(const MessageHandle& message, const Expr& value)
      : number(message.Number()), data(value) {}

  int number;
  std::optional<Expr> data;  // in place of the message's area
};

struct Addressees {
  Expr list;  // a code, or an array of them
  std::optional<Expr> tag{};
};

void Send(Code& code, const std::vector<SentPart>& parts, const std::vector<Addressees>& groups,
          const std::optional<Expr>& priority = {});
void Send(Code& code, const SentPart& part, const Expr& to,
          const std::optional<Expr>& priority = {});

// Of the message that is being handled.
Expr Sender();

// Handles messages and timers until the program finishes.
void Serve(Code& code);

}  // namespace kiv::builder

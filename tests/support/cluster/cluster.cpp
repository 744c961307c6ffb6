/*
 * Builds the programs of a tree of nodes and drives them over one link to the top server. An order
 * enters there with up to two node codes; a program that finds a code sends the order on without
 * it, and one that finds none runs the step. Answers climb back from server to server until the
 * top one puts them on the link. Add a node's steps before its first Start, which fixes its
 * program, and start a server before the nodes below it.
 */
#include "support/cluster/cluster.h"

#include <fmt/format.h>

#include <stdexcept>

#include "qz/base/text.h"

namespace kiv::test {

using namespace builder;

namespace {

constexpr const char* kConductor = "0999";
constexpr int kOrderMessage = 701;
constexpr int kAnswerMessage = 702;
constexpr int kLongestAnswer = 400;
constexpr int kCodeLength = 4;

// Steps that every program has.
constexpr int kGreeting = -1;
constexpr int kFinish = -2;

}  // namespace

// Codes are written unpadded, so the first of two must fill its four characters or the second
// lands in the wrong field. Step 3 of T001 under branch B001 goes out as "B001", "T001", 3;
// directly under the top server as "T001", four zeros, 3; for the top server itself as eight
// zeros, 3.
void Step::Order() const {
  ByteWriter order;
  const ClusterNode* server = node->server_;
  if (server != nullptr && server->server_ != nullptr) order.Bytes(server->code_);
  if (server != nullptr) order.Bytes(node->code_);
  order.Zeros(2 * kCodeLength - order.Size()).I16(static_cast<int16_t>(number));
  node->Conductor().SendBody(Message_Part(kOrderMessage, order.View()));
}

std::string Step::operator()() const {
  Order();
  return node->NextAnswer();
}

ClusterNode::ClusterNode() { program.Header().networkFlags = kServerNode; }

ClusterNode::ClusterNode(ClusterNode& server, std::string code, uint16_t networkFlags)
    : server_(&server), code_(std::move(code)) {
  program.Header().networkFlags = networkFlags;
}

MessageHandle ClusterNode::DeclareOrder() {
  return program.Message(kOrderMessage,
                         {Text("ahora", kCodeLength), Text("luego", kCodeLength), Int16("paso")});
}

MessageHandle ClusterNode::DeclareAnswer() {
  return program.Message(kAnswerMessage, {Text("texto", kLongestAnswer)});
}

Expr ClusterNode::DeclareNotes() { return program.Variable(Text("notas", kLongestAnswer)); }

Step ClusterNode::Asking(Body body) {
  // The number is the size after the push, so the first body is step 1 and none meets the negative
  // fixed steps.
  steps_.push_back(std::move(body));
  return {this, static_cast<int>(steps_.size())};
}

Step ClusterNode::Doing(const Body& body) {
  return Asking([this, body](Code& code) {
    body(code);
    Answer(code, "ok");
  });
}

void ClusterNode::Answer(Code& code, const Expr& text) const {
  code.Set(answer_["texto"], text);
  Send(code, answer_, server_ != nullptr ? "$" : kConductor);
}

void ClusterNode::Note(Code& code, Exprs parts) const {
  parts.insert(parts.begin(), notes_);
  code.Set(notes_, Join(parts));
}

void ClusterNode::AnswerNotes(Code& code) const {
  Answer(code, notes_);
  code.Set(notes_, "");
}

void ClusterNode::WriteOrderHandler(Code& code) {
  const Expr next = program.Variable(Text("siguiente", kCodeLength));
  code.If(order_["ahora"] != "", [&] {
    // Saved first, because the shift below overwrites the field it came from. Without the return,
    // the forwarding program would go on to test the step number against its own steps.
    code.Set(next, order_["ahora"]);
    code.Set(order_["ahora"], order_["luego"]);
    code.Set(order_["luego"], "");
    Send(code, order_, next);
    code.Return();
  });
  code.If(order_["paso"] == kGreeting, [&] { Answer(code, "listo"); });
  code.If(order_["paso"] == kFinish, [&] { code.Finish(); });
  for (int number = 1; number <= std::ssize(steps_); ++number)
    code.If(order_["paso"] == number, [&] { steps_[number - 1](code); });
}

void ClusterNode::CompleteProgram() {
  On_Arrival(program, order_, [&](Code& code) { WriteOrderHandler(code); });
  On_Arrival(program, answer_, [&](Code& code) { Answer(code, answer_["texto"]); });
  const MessageHandle notice = Net_Event_Message(program);
  // Below the top, this gives the "listo" that Start waits for; the top server gives it in reply
  // to the greeting.
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kConnectedEvent && notice["equipo"] == "ME00",
            [&] { Answer(code, "listo"); });
  });
  program.Start([&](Code& code) {
    Name_Node(code, code_);
    if (Listens()) Listen(code, "NOCRYPT");
    if (server_ != nullptr)
      Connect(code, {"$", fmt::format("127.0.0.1:{}", server_->port_), "NOCRYPT"});
    Serve(code);
  });
}

void ClusterNode::Start(RunOptions options) {
  // Done once, since a start after Kill would otherwise add the same handlers to the program
  // again.
  if (!std::exchange(complete_, true)) CompleteProgram();
  options.environment.insert(options.environment.end(),
                             {fmt::format("QZLPORT={}", port_), "no_proxy=*"});
  running_ = installation.Start(program, options);
  if (server_ == nullptr) {
    conductor_.emplace(TcpPeer::Connect(port_), kConductor);
    Step{this, kGreeting}.Order();
  }
  if (const std::string answer = NextAnswer(); answer != "listo")
    throw std::runtime_error(fmt::format("{} answered '{}' as it started", code_, answer));
}

RunResult ClusterNode::Finish() {
  // This step sends no answer, so it is ordered without waiting for one.
  Step{this, kFinish}.Order();
  if (conductor_) {
    conductor_->ReceiveAll();
    conductor_.reset();
  }
  return running_->Finish();
}

// A body of "702listo" and a NUL gives "listo"; one that starts with another number is skipped.
std::string ClusterNode::NextAnswer() {
  const std::string number = std::to_string(kAnswerMessage);
  try {
    while (const std::optional<WirePacket> packet = Conductor().ReceivePacket()) {
      if (packet->body.starts_with(number))
        return std::string(Until_Nul(std::string_view(packet->body).substr(number.size())));
    }
  } catch (const std::exception& failure) {
    throw std::runtime_error(
        fmt::format("{}\nlog of {}:{}", failure.what(), code_, running_->Log()));
  }
  throw std::runtime_error("the server has closed its link");
}

}  // namespace kiv::test

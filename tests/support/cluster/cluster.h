// A tree of running programs, which the test tells step by step what to do.
//
// Orders and answers travel over the programs' own links, behind whatever was sent before them, so
// an answer also says that everything earlier on its way has been handled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/network.h"
#include "support/programs/run.h"
#include "support/servers/node_peer.h"

namespace kiv::test {

class ClusterNode;

// Something that one program can be told to do.
struct Step {
  ClusterNode* node;
  int number;

  // Gives the order and waits for the next answer.
  std::string operator()() const;
  void Order() const;
};

class ClusterNode {
 public:
  // The top server.
  ClusterNode();
  // A terminal of `server`, or with kServerNode a branch. At most two levels below the top.
  ClusterNode(ClusterNode& server, std::string code, uint16_t networkFlags = builder::kDirectNode);

  // --- Writing the program

  // The body answers, at once or from a handler.
  Step Asking(builder::Body body);
  // It answers "ok" at its end.
  Step Doing(const builder::Body& body);
  void Answer(builder::Code& code, const builder::Expr& text) const;
  // The notes are a text that grows until it is given as an answer.
  void Note(builder::Code& code, builder::Exprs parts) const;
  void AnswerNotes(builder::Code& code) const;

  // --- Running it

  // Returns when it is connected. After a Kill it starts again over the same files.
  void Start(RunOptions options = {});
  void Kill() { running_.reset(); }
  RunResult Finish();
  RunningProgram& Running() { return *running_; }

  // Of the top server: the test's own link to it, as a terminal.
  NodePeer& Conductor() { return server_ != nullptr ? server_->Conductor() : conductor_.value(); }
  // Passes over what is not an answer.
  std::string NextAnswer();

  builder::ProgramBuilder program;
  Installation installation;

 private:
  friend struct Step;

  void CompleteProgram();
  void WriteOrderHandler(builder::Code& code);
  bool Listens() { return program.Header().networkFlags == builder::kServerNode; }

  ClusterNode* const server_ = nullptr;
  const std::string code_ = "SRV1";
  const uint16_t port_ = Free_Port();
  const builder::MessageHandle order_ = DeclareOrder();
  const builder::MessageHandle answer_ = DeclareAnswer();
  const builder::Expr notes_ = DeclareNotes();
  builder::MessageHandle DeclareOrder();
  builder::MessageHandle DeclareAnswer();
  builder::Expr DeclareNotes();

  std::vector<builder::Body> steps_;
  bool complete_ = false;
  std::unique_ptr<RunningProgram> running_;
  std::optional<NodePeer> conductor_;
};

}  // namespace kiv::test

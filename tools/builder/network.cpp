#include "builder/network.h"

#include "builder/builtins.h"

namespace kiv::builder {

MessageHandle Net_Event_Message(ProgramBuilder& program) {
  return program.Message(
      0, {Text("equipo", 4), UInt16("puerto"), Int16("evento"), Text("texto", 100), Int32("valor"),
          Text("via", 16), Binary("proxy", 322), Text("direccion", 15)});
}

void On_Arrival(ProgramBuilder& program, const MessageHandle& message, const Body& body) {
  message.Def().onArrival = program.Compile(body);
}

void Name_Node(Code& code, const Expr& name) {
  code.EmitBranching(Opcode::NodeName, {U8(1), name});
}

void Connect(Code& code, const Connection& connection, const Block& onFailure) {
  Operands proxy = {U8(0)};
  if (const auto& given = connection.proxy) {
    proxy = {U8(1),       given->domain,         given->password,
             given->user, given->authentication, given->address};
  }
  code.EmitBranching(Opcode::Connect,
                     {proxy, Flagged(connection.via), Flagged(connection.dialUp),
                      Flagged(connection.link), Flagged(connection.directory),
                      Flagged(connection.type), connection.address, connection.node},
                     onFailure);
}

void Disconnect(Code& code, const Expr& node, const Block& onFailure) {
  code.EmitBranching(Opcode::Disconnect, {Flagged(node)}, onFailure);
}

void Listen(Code& code, const Expr& type) { Connect(code, {kListeningNode, "127.0.0.1:1", type}); }

void Send(Code& code, const std::vector<SentPart>& parts, const std::vector<Addressees>& groups,
          const std::optional<Expr>& priority) {
  Operands operands;
  for (const SentPart& part : parts) {
    operands.insert(operands.end(), {U8(1), part.number, Flagged(part.data)});
  }
  operands.push_back(U8(0));
  for (const Addressees& group : groups) {
    operands.insert(operands.end(), {U8(2), Flagged(group.tag), group.list});
  }
  operands.push_back(Flagged(priority));
  code.Emit(Opcode::Send, operands);
}

void Send(Code& code, const SentPart& part, const Expr& to, const std::optional<Expr>& priority) {
  Send(code, std::vector{part}, std::vector{Addressees{to}}, priority);
}

Expr Sender() { return Builtin(Fn::CodigoEquipo, {U8(1)}); }

void Serve(Code& code) {
  code.AllowDispatch();
  code.WaitFor(code.Program().Event());
}

}  // namespace kiv::builder

// Filling in objects and messages.
#pragma once

#include <string_view>
#include <vector>

#include "builder/code.h"
#include "qz/program/message_def.h"
#include "qz/program/object_def.h"

namespace kiv::builder {

// Calls chain, and the members of a phase run in the order in which they were added. As a piece it
// is an object operand.
class ObjectHandle {
 public:
  ObjectHandle(ProgramBuilder& program, ObjectDef& def) : program_(&program), def_(&def) {}

  ObjectId Id() const { return def_->id; }
  operator Piece() const;
  ProgramBuilder& Program() const { return *program_; }

  // Asking for a record gives the object one.
  ObjectDef& Def() const { return *def_; }
  ObjectAttr& Attr() const;
  ObjectContainer& Container() const;
  ObjectItem& Item() const;
  MenuDef& Menu() const;
  ChartDef& Chart() const;

  ObjectHandle At(int row, int column, int height = 0, int width = 0) const;
  // An item's value: an operand, or a literal text.
  ObjectHandle Shows(const Expr& value) const;
  ObjectHandle Says(std::string_view text) const;
  ObjectHandle BoundTo(const ViewHandle& view) const;

  ObjectHandle Add(const ObjectHandle& child, Phase phase = Phase::Display) const;
  ObjectHandle On(Phase phase, const Body& body) const;
  ObjectHandle On(Phase phase, ProcedureHandle procedure) const;
  // The phase's default action, which also parts the "before" members from the "after" ones.
  ObjectHandle OnDefault(Phase phase) const;
  ObjectHandle OnKey(uint16_t keyCode, const Body& body) const;
  // The phase's entry, made when there is none.
  PhaseEntry& Entry(Phase phase) const;

 private:
  ProgramBuilder* program_;
  ObjectDef* def_;
};

// The object operand that finds an object by name when it runs.
Piece Object_Named(const Expr& name);

class MessageHandle {
 public:
  MessageHandle(MessageDef& def, std::vector<ItemDesc> items)
      : def_(&def), items_(std::move(items)) {}

  Expr operator[](std::string_view item) const;
  uint16_t Number() const { return def_->number; }
  MessageDef& Def() const { return *def_; }

 private:
  MessageDef* def_;
  std::vector<ItemDesc> items_;
};

}  // namespace kiv::builder

// Collects a program's declarations and code, and writes its files. See builder.h.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "builder/code.h"
#include "builder/files.h"
#include "builder/objects.h"
#include "qz/program/procedure_def.h"
#include "qz/program/program_header.h"

namespace kiv::builder {

// The handles that it gives out point into it. Bodies run at once, to write their code.
class ProgramBuilder {
 public:
  explicit ProgramBuilder(std::string name = "prueba");
  ProgramBuilder(const ProgramBuilder&) = delete;
  ProgramBuilder& operator=(const ProgramBuilder&) = delete;

  const std::string& Name() const { return name_; }
  // Its counts and sizes are filled in when the program is written.
  ProgramHeader& Header() { return header_; }

  // --- Data

  Expr Variable(const Item& item);
  // Keeps the variables between runs.
  void Persist(const Exprs& variables);
  uint16_t Event(bool broadcast = false);
  uint16_t Resource();
  MessageHandle Message(uint16_t number, const Items& items);

  // The name is the declared, the logical and the external one.
  FileHandle File(StorageKind kind, std::string_view name, const std::vector<ViewSpec>& views,
                  const std::vector<KeySpec>& keys = {});
  template <typename... Keys>
  FileHandle KeyedFile(std::string_view name, const Items& fields, const Keys&... keys) {
    return File(StorageKind::Keyed, name, {ViewSpec{fields}}, {keys...});
  }
  template <typename... Keys>
  FileHandle MemoryFile(std::string_view name, const Items& fields, const Keys&... keys) {
    return File(StorageKind::Memory, name, {ViewSpec{fields}}, {keys...});
  }
  template <typename... Keys>
  FileHandle SqlFile(std::string_view name, const Items& fields, const Keys&... keys) {
    return File(StorageKind::Sql, name, {ViewSpec{fields}}, {keys...});
  }
  FileHandle SequentialFile(std::string_view name, const Items& fields) {
    return File(StorageKind::Sequential, name, {ViewSpec{fields}});
  }

  // In the key's order: the records whose key starts with the values, or all when there are none.
  ViewHandle KeyGroup(std::string_view name, const KeyHandle& key, const Exprs& values = {});
  // The records that meet the condition, kept in a work file.
  ViewHandle SelectionGroup(std::string_view name, const ViewHandle& view, const Expr& condition,
                            const std::vector<Segment>& order = {});
  GroupDef& Group(const ViewHandle& group);

  // --- Code

  // The parameters' types only choose the temporaries of expressions over them.
  ProcedureHandle Procedure(std::string_view name, const Items& parameters, const Body& body);
  ProcedureHandle Procedure(std::string_view name, const Body& body) {
    return Procedure(name, {}, body);
  }
  // For a procedure that is called before it is written.
  ProcedureHandle Declare(std::string_view name);
  void Define(ProcedureHandle procedure, const Items& parameters, const Body& body);
  ProcedureDef& Def(ProcedureHandle procedure) { return procedures_.at(procedure.id); }

  // Adds a procedure to the start object's PROCESAR phase.
  void Start(const Body& body);

  // For the slots of definitions: statements, an expression, or a list of any pieces.
  CodeRef Compile(const Body& body);
  CodeRef Expression(const Expr& value) { return Assemble({value}); }
  CodeRef Assemble(const Operands& pieces);

  // --- Objects

  // The name may be empty.
  ObjectHandle Object(std::string_view name, ObjectClass objectClass,
                      ObjectKind kind = ObjectKind::None);
  // It opens and closes the files and ends the session by the default actions.
  ObjectHandle StartObject();
  ObjectHandle ObjectById(ObjectId id) { return {*this, objects_.at(id)}; }
  // Where the objects and procedures that follow are stored; 1 at first.
  void InModule(ModuleNumber module) { module_ = module; }

  // --- Output

  std::string ProgramFileName() const;
  // The program file and the modules, by name.
  std::map<std::string, std::string> Files() const;
  // Writes them into the program's folder of a system directory.
  void WriteTo(const std::filesystem::path& systemDirectory) const;

  // --- For Code

  Expr Temporary(const ItemDesc& type);
  uint16_t SourceNumber(std::string_view name);
  TextPool& Texts() { return texts_; }

 private:
  ObjectId NewId();
  Expr AddVariable(uint16_t space, Area& area, const Item& item);
  GroupDef& AddGroup(std::string_view name, const ViewHandle& view, uint16_t flags);
  ProgramHeader CompletedHeader() const;
  std::string ProgramFile() const;

  std::string name_;
  ProgramHeader header_;
  TextPool texts_;

  Area globalArea_{texts_};
  Area temporaryArea_{texts_};
  Area messageArea_{texts_};
  std::vector<ItemDesc> variables_;  // of the first two areas
  std::vector<uint8_t> eventFlags_;
  uint16_t resourceCount_ = 0;
  std::deque<MessageDef> messages_;
  std::deque<FileDef> files_;
  std::deque<GroupDef> groups_;
  std::vector<std::string> sources_;

  ModuleNumber module_ = 1;
  uint16_t lastSerial_ = 0;
  std::map<ObjectId, ProcedureDef> procedures_;
  std::map<ObjectId, ObjectDef> objects_;
};

// The main function of a sample: writes the program into the system directory that its argument
// names.
int Sample_Main(int argc, char** argv, const ProgramBuilder& program);

}  // namespace kiv::builder

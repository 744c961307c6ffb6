// Turning pieces into bytes. The shorthand statements are in statements.cpp.
#include "builder/code.h"

#include <limits>
#include <stdexcept>

#include "builder/program_builder.h"

namespace kiv::builder {
namespace {

uint16_t As_Word(size_t value) {
  if (value > std::numeric_limits<uint16_t>::max())
    throw std::logic_error("the code outgrows its 16-bit offsets");
  return static_cast<uint16_t>(value);
}

}  // namespace

struct Code::Assembly {
  bool inStatement = true;
  ByteWriter bytes{};
  std::vector<Jump> jumps{};
};

Code::Code(ProgramBuilder& program, std::string_view source)
    : program_(&program),
      sourceName_(source),
      source_(program.SourceNumber(source)),
      parameters_(program.Texts()),
      locals_(program.Texts()) {}

void Code::Append(Assembly& assembly, const Piece& piece) {
  const Piece::Content& content = piece.Get();
  ByteWriter& bytes = assembly.bytes;
  if (const auto* raw = std::get_if<Piece::Raw>(&content)) {
    bytes.Bytes(raw->bytes);
  } else if (const auto* value = std::get_if<Expr>(&content)) {
    Append(assembly, assembly.inStatement ? Evaluate(*value).Encoding() : Inline(*value));
  } else if (const auto* inlined = std::get_if<Piece::InlineValue>(&content)) {
    bytes.Bytes(InlineOperand(inlined->value));
  } else if (const auto* label = std::get_if<Label>(&content)) {
    assembly.jumps.push_back({bytes.Size(), *label});
    bytes.U16(0);
  } else {
    const auto& group = std::get<Piece::Group>(content);
    const size_t start = bytes.Size();
    if (group.sized) bytes.U16(0);
    for (const Piece& member : group.pieces) Append(assembly, member);
    if (group.sized) bytes.WriteAt(start, As_Word(bytes.Size() - start - sizeof(uint16_t)));
  }
}

std::string Code::InlineOperand(const Expr& value) {
  Code block(*program_, sourceName_);
  Assembly operand;
  block.Append(operand, value);
  if (block.bytes_.Size() == 0) return operand.bytes.Take();
  return ByteWriter()
      .U8(kInlineBlock)
      .Bytes(block.End().Bytes())
      .Bytes(operand.bytes.View())
      .Take();
}

void Code::Emit(Opcode opcode, const Operands& operands) {
  Assembly assembly;
  Append(assembly, operands);

  const size_t length =
      StatementHeader::kSize - StatementHeader::kLengthSize + assembly.bytes.Size();
  StatementHeader{
      .length = As_Word(length), .opcode = opcode, .source = source_, .line = nextLine_++}
      .Write(bytes_);
  for (const Jump& jump : assembly.jumps)
    jumps_.push_back({bytes_.Size() + jump.position, jump.label});
  bytes_.Bytes(assembly.bytes.View());
}

void Code::EmitBranching(Opcode opcode, Operands operands, const Block& onFailure) {
  if (onFailure) {
    const Label success = NewLabel();
    operands.emplace_back(success);
    Emit(opcode, operands);
    Branch(success, onFailure, {});
  } else {
    operands.push_back(U16(0));
    Emit(opcode, operands);
  }
}

void Code::EmitHandler(Opcode opcode, Operands operands, const Block& handler) {
  EmitBranching(opcode, std::move(operands), [&] {
    handler();
    Return();
  });
}

void Code::EmitBytes(std::string_view bytes) { bytes_.Bytes(bytes); }

Label Code::NewLabel() {
  labels_.emplace_back();
  return {labels_.size() - 1};
}

void Code::Bind(Label label) { labels_.at(label.index) = bytes_.Size(); }

Label Code::Here() {
  const Label label = NewLabel();
  Bind(label);
  return label;
}

Expr Code::Parameter(std::string_view name) const {
  const uint16_t number = Item_Number(parameters_.Placed(), name);
  return Expr::Reference({0, kParameterSpace, number}, parameters_.Placed()[number - 1]);
}

Expr Code::Local(const Item& item) {
  if (self_.id == 0) throw std::logic_error("only a procedure has locals");
  const ItemDesc desc = locals_.Place(item);
  return Expr::Reference({0, kLocalSpace, As_Word(locals_.Placed().size())}, desc);
}

Expr Code::Temporary(const ItemDesc& type) { return program_->Temporary(type); }

Expr Code::Evaluate(const Expr& value) {
  if (value.Computes() == nullptr) return value;
  Expr result = Temporary(value.Type());
  Set(result, value);
  return result;
}

void Code::BeginProcedure(ProcedureHandle self, const Items& parameters) {
  self_ = self;
  for (const Item& parameter : parameters) parameters_.Place(parameter);
}

std::string Code::Assemble(const Operands& pieces) {
  Assembly assembly{.inStatement = false};
  Append(assembly, pieces);
  if (!assembly.jumps.empty()) throw std::logic_error("a jump must be part of a statement");
  return assembly.bytes.Take();
}

CodeRef Code::End() {
  Return();
  for (const Jump& jump : jumps_) {
    const auto target = labels_.at(jump.label.index);
    if (!target) throw std::logic_error("a label was never bound");
    bytes_.WriteAt(jump.position, As_Word(*target));
  }
  return CodeRef(bytes_.Take());
}

}  // namespace kiv::builder

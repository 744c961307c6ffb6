#include "net/remote/filter.h"

#include "db/file_table.h"
#include "net/remote/filter_pattern.h"
#include "net/remote/remote_trace.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr char kCondition = 'F';
constexpr char kOr = 'O';
constexpr char kExclusiveOr = 'X';
constexpr char kAnd = 'Y';
constexpr char kQuote = '"';

bool layoutMismatchRaised = false;

bool Is_Operator(char letter) { return letter == kOr || letter == kExclusiveOr || letter == kAnd; }

struct Condition {
  ViewNumber view = 0;
  uint16_t field = 0;
  uint16_t offset = 0;
  char comparison = '=';
  std::string text{};

  bool IsNeutral() const { return view == 0 && field == 0 && offset == 0 && comparison == '='; }
};

class FilterCompiler {
 public:
  explicit FilterCompiler(CodeCursor& code) : code_(code) {}

  RuntimeError Compile(std::string& program) {
    CompileNode(kAnd, 0);
    program = program_.U8(0).Take();
    return error_;
  }

 private:
  // No message has room for the operators of a deeper tree.
  static constexpr size_t kDeepestTree = RemoteFileMessage::kLongestData;

  // What follows a condition's value.
  enum class Marker : uint8_t { Always = 0, WhenEnabled = 1 };

  void CompileNode(char parent, size_t depth) {
    if (depth > kDeepestTree) return code_.Fail();
    const char letter = code_.Read<char>();
    if (letter == kCondition) return CompileCondition(parent);
    if (!Is_Operator(letter)) return;
    CompileNode(letter, depth + 1);
    CompileNode(letter, depth + 1);
    program_.Write(letter);
  }

  void CompileCondition(char parent) {
    const OperandRef reference{code_.U16(), code_.U16(), code_.U16()};
    const char comparison = code_.Read<char>();
    const std::string text = Keep(Eval_Operand_Display(code_));
    const auto marker = code_.Read<Marker>();
    if (marker > Marker::WhenEnabled) return;
    if (marker == Marker::WhenEnabled && Keep(Eval_Operand_I16(code_)) <= 0)
      return Write({.text = parent == kAnd ? "1" : "0"});

    const ItemDesc* field = Get_Field_Desc(reference.file, reference.space, reference.item);
    if (field == nullptr) return Note(RuntimeError::UnknownItem);
    if (text.find(kQuote) != std::string::npos)
      return Note(RuntimeError::ValueNotConvertibleToText);
    Write(
        {reference.space, reference.item, static_cast<uint16_t>(field->offset), comparison, text});
  }

  void Write(const Condition& condition) {
    program_.Write(kCondition).U16(condition.view).U16(condition.field).U16(condition.offset);
    program_.Write(condition.comparison).Write(kQuote).Bytes(condition.text).Write(kQuote);
  }

  template <typename T>
  T Keep(Evaluated<T> evaluated) {
    Note(evaluated.error);
    return std::move(evaluated.value);
  }

  void Note(RuntimeError error) {
    if (!Failed(error_)) error_ = error;
  }

  CodeCursor& code_;
  ByteWriter program_;
  RuntimeError error_ = RuntimeError::None;
};

Condition Read_Condition(ByteReader& program) {
  Condition condition{program.U16(), program.U16(), program.U16(), program.Read<char>()};
  if (program.Read<char>() != kQuote) program.Fail();
  condition.text = program.Bytes(program.All().substr(program.Position()).find(kQuote));
  program.Skip(sizeof kQuote);
  return condition;
}

}  // namespace

RuntimeError Compile_Filter(CodeCursor& code, std::string& program) {
  return FilterCompiler(code).Compile(program);
}

RecordFilter::RecordFilter(FileNumber file, std::string_view program)
    : wellFormed_(Parse(file, program)) {
  if (!wellFormed_) Trace_Malformed("filter");
}

bool RecordFilter::Parse(FileNumber file, std::string_view program) {
  ByteReader reader(program);
  size_t results = 0;
  while (reader.Peek() != 0) {
    const char letter = reader.Read<char>();
    if (letter == kCondition) {
      instructions_.push_back(ParseCondition(file, reader));
      ++results;
    } else if (Is_Operator(letter) && results >= 2) {
      instructions_.push_back({letter});
      --results;
    } else {
      return false;
    }
  }
  return reader.Ok();
}

RecordFilter::Instruction RecordFilter::ParseCondition(FileNumber file, ByteReader& program) {
  Condition condition = Read_Condition(program);
  Instruction neverTrue{kCondition};
  if (!program.Ok()) return neverTrue;
  if (condition.IsNeutral()) return {.letter = kCondition, .constant = Truth::Neutral};

  const ItemDesc* field = Get_Field_Desc(file, condition.view, condition.field);
  if (field == nullptr || field->offset != condition.offset) {
    if (!std::exchange(layoutMismatchRaised, true))
      Raise_Runtime_Error(RuntimeError::FilterLayoutMismatch);
    return neverTrue;
  }
  if (Is_Numeric_Type(field->type)) {
    std::string number(field->length, '\0');
    if (Failed(Text_To_Value(number, condition.text, *field))) return neverTrue;
    condition.text = std::move(number);
  }
  return {.letter = kCondition,
          .field = field,
          .comparison = Comparison{static_cast<uint8_t>(condition.comparison)},
          .value = std::move(condition.text)};
}

RecordFilter::Truth RecordFilter::Test(const Instruction& condition, std::string_view record) {
  if (condition.field == nullptr) return condition.constant;
  const ItemDesc& field = *condition.field;
  if (field.offset + field.length > record.size()) return Truth::False;
  const std::string_view bytes = record.substr(field.offset, field.length);
  const Evaluated<int> order = Is_Numeric_Type(field.type)
                                   ? Compare_Values(bytes, condition.value, field)
                                   : Evaluated<int>{Pattern_Compare(bytes, condition.value)};
  return order && Satisfies(order.value, condition.comparison) ? Truth::True : Truth::False;
}

RecordFilter::Truth RecordFilter::Combine(char letter, Truth a, Truth b) {
  if (a == Truth::Neutral) return b;
  if (b == Truth::Neutral) return a;
  switch (letter) {
    case kOr: return a == Truth::True ? a : b;
    case kAnd: return a == Truth::False ? a : b;
    default: return a != b ? Truth::True : Truth::False;
  }
}

bool RecordFilter::Passes(std::string_view record) const {
  if (!wellFormed_) return false;
  std::vector<Truth> results;
  for (const Instruction& instruction : instructions_) {
    if (instruction.letter == kCondition) {
      results.push_back(Test(instruction, record));
      continue;
    }
    const Truth second = results.back();
    results.pop_back();
    results.back() = Combine(instruction.letter, results.back(), second);
  }
  return results.empty() || results.back() != Truth::False;
}

}  // namespace kiv

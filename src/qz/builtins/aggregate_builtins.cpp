// The greatest, the smallest and the sum of a field over the records of a view.
#include "db/file_layer.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/arithmetic.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/walks.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

enum class Aggregate { Greatest, Smallest, Sum };

class RunningValue {
 public:
  RunningValue(Aggregate kind, const ItemDesc& field) : kind_(kind), field_(field), desc_(field) {
    desc_.typeFlags &= ~kTypeDimensioned;
    desc_.upperBounds = {};
    // A sum may outgrow its field.
    if (kind == Aggregate::Sum && field.type == ValueType::NumericText) {
      desc_ = Make_Decimal_Desc(Program_Header().integerDigits, Program_Header().decimalDigits);
    }
  }

  void Take(std::string_view record) {
    std::string value(Field_Bytes(record, field_));
    value.resize(field_.length);
    if (Log_Wants(LogDetailFlags::Details))
      Log_Append({LogItem::Raw(Display_Text({value, field_}))});
    if (kind_ == Aggregate::Sum && field_.type == ValueType::NumericText) value = Widened(value);

    if (kind_ == Aggregate::Sum && Is_Binary_Integer(field_.type))
      wholeSum_ += Load_Integer(value, field_.type);
    if (!value_) {
      value_ = std::move(value);
    } else if (kind_ == Aggregate::Sum) {
      Require(Add_Typed_Values(*value_, value, *value_, desc_));
    } else {
      const int order = Require(Compare_Values(*value_, value, desc_));
      if (kind_ == Aggregate::Greatest ? order < 0 : order > 0) value_ = std::move(value);
    }
  }

  void Forget() {
    value_.reset();
    wholeSum_ = 0;
  }
  // A binary sum wraps round at each step, but only the whole total must fit.
  Value Result() const {
    const bool isBinarySum = kind_ == Aggregate::Sum && Is_Binary_Integer(field_.type);
    if (isBinarySum && value_ && Load_Integer(*value_, desc_.type) != wholeSum_)
      Require(RuntimeError::ArithmeticOverflow);
    return {value_.value_or(std::string(desc_.length, '\0')), desc_};
  }

 private:
  std::string Widened(std::string_view value) const {
    std::string wide(desc_.length, '\0');
    Require(Convert_Value(wide, value, desc_, field_));
    return wide;
  }

  Aggregate kind_;
  ItemDesc field_;
  ItemDesc desc_;
  std::optional<std::string> value_;
  int64_t wholeSum_ = 0;
};

// The whole view, or the records between those that two clauses find. Reading it puts the view on
// the first record.
class RecordRange {
 public:
  RecordRange(Statement& call, OperandRef view) : view_(view) {
    const bool hasClauses = call.CodeFlag();
    // An end at most at a key that no record reaches ends the range before its first record; any
    // other end that finds nothing leaves the range open to the last record.
    const bool endsAtMost = hasClauses && Clause_Mode(call) == LookupMode::KeyAtMost;
    // A total must not leave out the records of a file that cannot be read.
    endWasFound_ = hasClauses && Walk_Must_Go_On(Position_And_Reread(call));
    if (endWasFound_ || (!endsAtMost && Walk_Must_Go_On(Read_Last(view.file, view.space))))
      end_ = Position_Of(view);
    if (hasClauses) startClause_ = call;
    hasStart_ =
        Walk_Must_Go_On(hasClauses ? Position_And_Reread(call) : Read_First(view.file, view.space));
  }

  bool IsEmpty() const { return !hasStart_ || !end_; }
  bool EndsAt(const std::optional<RecordPosition>& position) const { return position == end_; }
  // Whether running out of records before the end means that the range starts after it.
  bool MustMeetItsEnd() const { return endWasFound_; }

  RuntimeError ReadNext() const {
    if (!startClause_) return Read_Next(view_.file, view_.space);
    CodeCursor clause = *startClause_;
    return Position_And_Reread_Range(clause);
  }

 private:
  OperandRef view_;
  std::optional<CodeCursor> startClause_;
  std::optional<RecordPosition> end_;
  bool endWasFound_ = false;
  bool hasStart_ = false;
};

Value Compute_Aggregate(Statement& call, Aggregate kind) {
  Operand field;
  if (Failed(Decode_Operand(call, Allow::Literals, field))) Require(RuntimeError::GeneralFailure);
  if (field.isLiteral || !field.reference.IsField()) Require(RuntimeError::ReferenceExpected);
  const OperandRef view = field.reference;

  RunningValue running(kind, Placed_Field(field));
  const ViewBookmark current(view);
  const RecordRange range(call, view);
  if (range.IsEmpty()) return running.Result();
  do {
    const std::optional<RecordPosition> position = Position_Of(view);
    // What the program has changed in its record, and not yet written, counts.
    running.Take(position == current.Position() ? current.Record() : Copy_Of_Record(view));
    if (range.EndsAt(position)) return running.Result();
  } while (Walk_Must_Go_On(range.ReadNext()));
  if (range.MustMeetItsEnd()) running.Forget();
  return running.Result();
}

template <Aggregate kind>
StatementResult Builtin_MAYOR(Statement& call) {
  return call.Return(Compute_Aggregate(call, kind).View());
}

}  // namespace

void Install_Aggregate_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Mayor, "MAYOR", Builtin_MAYOR<Aggregate::Greatest>},
      {Menor, "MENOR", Builtin_MAYOR<Aggregate::Smallest>},
      {Suma, "SUMA", Builtin_MAYOR<Aggregate::Sum>},
  });
}

}  // namespace kiv

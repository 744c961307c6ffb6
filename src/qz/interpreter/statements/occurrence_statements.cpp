// Whether a value occurs in a file: by a key, or in a field of a view's records.
#include <optional>
#include <string>

#include "db/file_layer.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/interpreter/walks.h"

namespace kiv {
namespace {

// The view that is searched, and where it stood before.
class SearchedView {
 public:
  // Position and bytes are taken before the search reads anything, because later reads replace
  // what the view's buffer holds. The held record is therefore a copy, while the span keeps
  // following the buffer.
  SearchedView(FileNumber file, ViewNumber view) : file_(file), view_(view) {
    Require(Get_View_Record(file, view, record_));
    heldPosition_ = Position();
    heldRecord_.assign(record_.begin(), record_.end());
  }

  FileNumber File() const { return file_; }
  ViewNumber View() const { return view_; }

  std::optional<RecordPosition> Position() const {
    RecordPosition position;
    return Failed(Get_Position(file_, view_, position)) ? std::nullopt : std::optional(position);
  }

  // The record that the view held counts with its unsaved changes.
  std::string_view CurrentRecord() const {
    // Back on the record held at the start, the buffer has the stored version, so the copy is
    // given instead. The first test keeps two missing positions from counting as the same record.
    if (heldPosition_ && Position() == heldPosition_) return heldRecord_;
    return {record_.data(), record_.size()};
  }

  // The read comes first, as it fills the buffer with the stored record; copying the held bytes
  // afterwards brings the unsaved changes back. With no position held, only the bytes are put
  // back.
  void Restore() const {
    if (heldPosition_) Read_At_Position(file_, view_, *heldPosition_);
    std::ranges::copy(heldRecord_, record_.begin());
  }

 private:
  FileNumber file_;
  ViewNumber view_;
  std::span<char> record_;
  std::optional<RecordPosition> heldPosition_;
  std::string heldRecord_;
};

// The reference is coded either bare after one of two markers, or as a full place of which only
// the reference is used.
OperandRef Read_Searched(Statement& statement) {
  const bool bare = statement.Accept(kKeyMarker) || statement.Accept(kOperandReference);
  const OperandRef reference = bare ? statement.CodeReference() : statement.Place().reference;
  if (!reference.IsField()) Require(RuntimeError::ReferenceExpected);
  return reference;
}

// Key numbers run from kKeyBase up to, but not including, kGroupBase; a space outside that range
// is taken as a view number.
bool Names_Key(OperandRef reference) {
  return reference.space >= kKeyBase && reference.space < kGroupBase;
}

// A key for all views, or one with view 0, is searched through view 1; a key defined on view 3 is
// searched through view 3.
ViewNumber View_Of_Key(OperandRef key) {
  const KeyDef* definition = Get_Key_Def(key.file, key.space);
  if (definition == nullptr) Require(RuntimeError::UndefinedKey);
  return definition->allViews || definition->view == 0 ? 1 : definition->view;
}

// A value is not missed for a file that cannot be read: such a read is the statement's error.
bool Occurs_In_Key(const Value& value, const SearchedView& view, ViewNumber key) {
  // The value is first put into the key's own form, and only the length reported for it takes part
  // in the search.
  const KeyValue sought = Require(Key_Value_From(value.View(), view.File(), key));
  const std::string_view bytes = std::string_view(sought.bytes).substr(0, sought.length);
  return Walk_Must_Go_On(Read_By_Key(view.File(), view.View(), key, ReadMode::KeyEqual, bytes));
}

// Without wildcards, values match when they compare as equal. With them, both are first brought to
// a common type, and the scratch scope stays open until the pattern test is done.
bool Field_Matches(ValueView value, ValueView field, bool wildcards) {
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Raw(Display_Text(field))});
  if (!wildcards) return Require(Compare_Values(value, field)) == 0;
  ScratchScope scope("occurrence");
  if (Failed(Unify_Compare_Types(value, field, scope))) Require(RuntimeError::IncomparableTypes);
  return Fits_Pattern(value.Text(), field.Text());
}

// With no last position, the scan runs to the end of the view.
struct ScanRange {
  bool hasRecords = false;  // the view is on the first of them
  std::optional<RecordPosition> last{};
};

ScanRange Start_Scan(Statement& statement, const SearchedView& view) {
  if (!statement.CodeFlag()) return {Walk_Must_Go_On(Read_First(view.File(), view.View()))};
  // The code gives the last bound before the first, so the view ends up on the record where the
  // scan starts. If the last bound finds nothing, the view's last record serves.
  const bool hasLast = Walk_Must_Go_On(Position_And_Reread(statement)) ||
                       Walk_Must_Go_On(Read_Last(view.File(), view.View()));
  // Must be taken here, before the next lookup moves the view. That lookup runs even when there is
  // no last record, as its operands have to be read past.
  const std::optional<RecordPosition> last = view.Position();
  const bool hasFirst = Walk_Must_Go_On(Position_And_Reread(statement));
  return {hasLast && hasFirst, last};
}

bool Occurs_In_Field(Statement& statement, const Value& value, const SearchedView& view,
                     bool wildcards) {
  const Operand field = statement.Field();
  // In a record of 100 bytes, offset 96 with length 4 passes and length 5 does not. The sum is
  // made in 64 bits so that it cannot wrap to a small number.
  if (uint64_t{field.offset} + field.length > view.CurrentRecord().size())
    Require(RuntimeError::FieldOfAnotherFile);
  const ScanRange range = Start_Scan(statement, view);
  for (bool more = range.hasRecords; more;
       more = Walk_Must_Go_On(Read_Next(view.File(), view.View()))) {
    const ValueView candidate{view.CurrentRecord().substr(field.offset, field.length), field.desc};
    if (Field_Matches(value.View(), candidate, wildcards)) return true;
    // Tested after the comparison, so the last record is searched too. Without a bound, a failed
    // position must not end the scan, hence the first test.
    if (range.last && view.Position() == range.last) break;
  }
  return false;
}

StatementResult Statement_OCURRE(Statement& statement) {
  const Opcode opcode = statement.Op();
  const bool wildcards = opcode == Opcode::OccursLike || opcode == Opcode::NotOccursLike;
  const bool negated = opcode == Opcode::NotOccurs || opcode == Opcode::NotOccursLike;

  const Value value = statement.Item();
  const OperandRef searched = Read_Searched(statement);
  const SearchedView view(searched.file,
                          Names_Key(searched) ? View_Of_Key(searched) : searched.space);
  const bool found = Names_Key(searched) ? Occurs_In_Key(value, view, searched.space)
                                         : Occurs_In_Field(statement, value, view, wildcards);
  // This flag follows the operands of the search, so it can be read only now. When it is off, the
  // view stays where the search left it.
  if (statement.CodeFlag()) view.Restore();
  // The negated forms turn the answer round: found and negated stores 0, not found and negated
  // stores 1.
  return statement.StoreShort(found != negated);
}

}  // namespace

void Install_Occurrence_Statements() {
  for (const Opcode opcode :
       {Opcode::Occurs, Opcode::NotOccurs, Opcode::OccursLike, Opcode::NotOccursLike}) {
    // The four opcodes share one handler, which tells them apart by the opcode it is running.
    Register_Statements({{opcode, "COMPARACION OCURRE", Statement_OCURRE}});
  }
}

}  // namespace kiv

/*
 * Holds a number as text laid out in value_, and changes it by reading that text into an
 * EditedNumber, altering the digits and writing the whole back through layout_. SetNumber is the
 * strict write, while FitNumber first adapts a number from outside by its sign, rounding and
 * leading zeros. If Load finds no fit, it fills value_ with stars and sets the number aside in
 * overflowing_, from which GetText answers while stars stand. The caret methods translate between
 * mask positions and digits, which typing builds on.
 */
#include "kiv/controls/picture_edit/pic_num.h"

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kBlankSet = "-+.0 ";
constexpr char kOverflowMark = '*';

bool Is_Zero_Text(std::string_view text) { return text.find_first_not_of(kBlankSet) == text.npos; }

}  // namespace

CPicNum::CPicNum(EditHost& host, const EditOptions& options)
    : CPicEdit(host, options, ' ', kBlankSet) {}

std::string CPicNum::DefaultPicture() const {
  const int decimals = std::max(options_.decimals, 0);
  if (decimals == 0) return std::string(std::max(options_.width, 0), '9');
  // The point takes one place of the width: width 8 with 2 decimals gives "99999.00".
  return std::string(std::max(options_.width - decimals - 1, 0), '9') + '.' +
         std::string(decimals, '0');
}

EditMask CPicNum::CompilePicture(std::string_view picture, bool) {
  layout_ = NumberLayout(picture);
  insertMode_ = true;
  return layout_.Mask();
}

void CPicNum::SetStep(std::string_view step) {
  const std::string integer = EditedNumber::Parse(step).integer;
  const size_t lastOther = integer.find_last_not_of('0');
  // An integer part of "100" has its last other digit at index 0, which gives a tail of 3 - 0 - 1
  // = 2. A step of zeros only has no tail.
  zeroTail_ = lastOther == integer.npos ? 0 : static_cast<int>(integer.size() - lastOther - 1);
  zeroTailReached_ = false;
}

bool CPicNum::TakesSign() const {
  return options_.isSigned && (signAllowed_ || layout_.SignCode() != 0);
}

// FitNumber drops a sign that is not taken without reporting it, so callers that must not turn -5
// into 5 ask here first. A negative zero loses nothing.
bool CPicNum::LosesSign(const EditedNumber& number) const {
  return number.sign == '-' && !number.IsZero() && !TakesSign();
}

bool CPicNum::SetNumber(EditedNumber number) {
  // A plus is stored only where the picture's sign code is '+'; there a nonzero number without a
  // sign gets one.
  if (layout_.SignCode() != '+') {
    if (number.sign == '+') number.sign = 0;
  } else if (number.sign == 0 && !number.IsZero()) {
    number.sign = '+';
  }
  auto value = layout_.Write(number, fill_);
  if (value) value_ = std::move(*value);
  return value.has_value();
}

bool CPicNum::FitNumber(EditedNumber number) {
  if (!TakesSign()) number.sign = 0;
  const size_t decimalCount = layout_.DecimalPositions().size();
  const bool dropsZeros = mask_.CodeAt(mask_.PrevEditable(layout_.Point())) == '9';
  // A carry that finds no room leaves the number cut instead of rounded.
  for (EditedNumber candidate : {number.Rounded(decimalCount), number}) {
    std::string& integer = candidate.integer;
    const size_t zeros = std::min(integer.find_first_not_of('0'), integer.size());
    const size_t significant = integer.size() - zeros;
    // The width wanted for the integer part, leading zeros included. With a '9' in front of the
    // point, "007" shrinks to "7" while focused, but without focus it is padded again up to
    // PaddedDigits. The next line caps this at the positions there are, though not below the
    // significant digits, so that too wide a number fails in SetNumber instead of losing digits.
    size_t width = std::max(dropsZeros ? 0 : integer.size(), focused_ ? 0 : layout_.PaddedDigits());
    width = std::max(std::min(width, layout_.IntegerPositions().size()), significant);
    integer.replace(0, zeros, width - significant, '0');
    // Leading zeros are given up one at a time until the number fits, for instance when a sign
    // needs the place.
    for (; integer.size() > significant; integer.erase(0, 1)) {
      if (SetNumber(candidate)) return true;
    }
    if (SetNumber(candidate)) return true;
  }
  return false;
}

void CPicNum::ClearValue() {
  value_ = mask_.BuildBlank(fill_);
  FitNumber({});
}

void CPicNum::Load(std::string_view text) {
  const EditedNumber number = EditedNumber::Parse(text);
  if (FitNumber(number)) return;
  overflowing_ = (number.sign == '-' ? "-" : "") + number.integer;
  if (!number.decimals.empty()) overflowing_ += '.' + number.decimals;
  for (const int position : mask_.Editable(0, mask_.Length())) {
    // The point stays visible between the stars.
    if (position != layout_.Point() || !layout_.HasPoint()) value_[position] = kOverflowMark;
  }
  EmptyUndoBuffer();
}

bool CPicNum::IsOverflowing() const {
  const std::vector<int> positions = mask_.Editable(0, mask_.Length());
  // The stars in value_ are themselves the overflow state, so rewriting value_ ends it without a
  // flag to reset. With '*' as the fill character they would prove nothing, hence the first test.
  return fill_ != kOverflowMark &&
         std::ranges::any_of(positions, [&](int at) { return value_[at] == kOverflowMark; });
}

// A text typed into a table's cell, or a step, is read as a pasted one.
bool CPicNum::EnterText(std::string_view text) {
  const std::string before = value_;
  const EditedNumber number = EditedNumber::ParseGiven(text);
  const bool fits =
      !EditedNumber::HasForeignSeparators(text) && !LosesSign(number) && FitNumber(number);
  // FitNumber was only a trial, and the old value returns whether or not it succeeded; InsertText
  // does the real entry below.
  value_ = before;
  if (!fits) {
    host_.Beep();
    return false;
  }
  // Parentheses, CR and DB are no sign to the load.
  const bool signLeftOut = number.sign == '-' && EditedNumber::Parse(text).sign != '-';
  InsertText(signLeftOut ? "-" + std::string(text) : text);
  return true;
}

std::string CPicNum::GetText(bool trim) const {
  if (IsOverflowing()) return overflowing_;
  std::string text = EditedText(0, mask_.Length());
  if (layout_.TrailingSign() != kNoPosition && text.back() != ' ') {
    // A trailing sign moves in front of the digits and leaves a blank behind, so the length is
    // kept: "  12-" becomes "  -12 ". A plus is dropped.
    const char sign = std::exchange(text.back(), ' ');
    if (sign == '-') text.insert(std::min(text.find_first_not_of(' '), text.size()), 1, sign);
  }
  if (trim) std::erase(text, ' ');
  return text;
}

bool CPicNum::IsBlankValue(std::string_view text) const {
  const char firstDecimalCode = mask_.CodeAt(layout_.FirstDecimal());
  // A zero counts as blank unless the picture has decimals that show their zeros. With "99.00" a
  // zero is therefore a value, unless blankShowsEmpty is set.
  return Is_Zero_Text(text) && (layout_.DecimalPositions().empty() || options_.blankShowsEmpty ||
                                firstDecimalCode == '9' || firstDecimalCode == '*');
}

bool CPicNum::ShowsNothing(std::string_view text) const {
  const bool wantsZeros = mask_.CodeAt(layout_.Point() - 1) == '0' && !options_.blankShowsEmpty;
  return CPicEdit::ShowsNothing(text) && !wantsZeros;
}

std::string CPicNum::FullText() const {
  std::string display = CPicEdit::FullText();
  // Thousands separators show only between digits.
  for (int position = 0; position < layout_.Point(); ++position) {
    const char c = value_[position];
    if (mask_.IsEditable(position) && (Is_Digit(c) || c == kOverflowMark)) break;
    if (c == ',' || c == '\'') display[position] = ' ';
  }
  return display;
}

std::string CPicNum::WithoutHiddenZeros(std::string display) const {
  if (!layout_.HasPoint() || options_.hiddenDecimalZeros == 0) return display;
  const size_t width = display.size();
  // With a limit of 2, "12.50" becomes " 12.5" and "12.00" becomes "   12". The blanks put in
  // front keep the width, and so the right alignment.
  for (int left = options_.hiddenDecimalZeros; left > 0 && display.back() == '0'; --left) {
    display.pop_back();
  }
  if (display.back() == '.') display.pop_back();
  return display.insert(0, width - display.size(), ' ');
}

void CPicNum::ShowValue(ShowReason reason) {
  std::string display = FullText();
  for (const int position : mask_.Editable(0, mask_.Length())) {
    if (options_.password && Is_Digit(value_[position])) display[position] = '*';
  }
  // While the user edits, caret positions must be those of the value.
  if (!focused_) display = WithoutHiddenZeros(display);
  Present(display, Trim_Left(display), reason);
}

void CPicNum::DeleteShift(int start, int end) {
  // The removed characters are blanked in a copy, and reading and rewriting the number closes the
  // gap. The point is spared, as it separates the integer digits from the decimals.
  std::string rest = value_;
  for (const int position : mask_.Editable(start, end)) {
    if (position != layout_.Point() || !layout_.HasPoint()) rest[position] = ' ';
  }
  SetNumber(layout_.Read(rest));
}

int CPicNum::FirstFilled() const {
  for (const int position : layout_.IntegerPositions()) {
    if (!IsEmptyAt(position)) return position;
  }
  return layout_.Point();
}

int CPicNum::EndOfInput() const {
  const std::vector<int>& positions = layout_.DecimalPositions();
  const size_t filled = Number().decimals.size();
  if (filled < positions.size()) return positions[filled];
  if (!layout_.HasPoint()) return layout_.Point();
  return layout_.TrailingSign() != kNoPosition ? layout_.TrailingSign() : mask_.Length();
}

size_t CPicNum::DigitsBefore(const std::vector<int>& positions, int end) const {
  // Blanks and separators are not counted, so the result serves as an index into the digits of
  // Number().
  return std::ranges::count_if(positions, [&](int at) { return at < end && Is_Digit(value_[at]); });
}

int CPicNum::PositionAfterTyped(int count) const {
  const std::vector<int> shown = mask_.Editable(FirstFilled(), mask_.Length());
  // Counts from the first filled position: with "  123" a count of 2 gives position 4, in front of
  // the '3'.
  return count < static_cast<int>(shown.size()) ? shown[count] : mask_.Length();
}

void CPicNum::SnapCaret(int position) {
  MoveTo(position < layout_.Point() ? FirstFilled() : EndOfInput());
}

void CPicNum::PlaceCaretAt(int position) {
  const int editable = mask_.EditableFrom(position);
  editable != kNoPosition && !IsEmptyAt(editable) ? MoveTo(editable) : SnapCaret(position);
}

bool CPicNum::IsInZeroTail(int position) const {
  // With a tail of 2 and the point at 5, position 3 has two places left and lies in the tail,
  // while position 2 has three and does not.
  return static_cast<int>(mask_.Editable(position, layout_.Point()).size()) <= zeroTail_;
}

bool CPicNum::IsCaretThin() const {
  const int caret = GetSelection().caret;
  // The caret is thin where a digit would be inserted; this must agree with the choice made in
  // TypeDigit.
  return caret == layout_.Point() || (caret < layout_.Point() && insertMode_);
}

}  // namespace kiv

/*
 * Edits text against a picture, keeping one character in value_ for each mask position and fill_
 * where nothing has been entered. Loaded text passes through Place and ValidateChar, which forces
 * case and applies the picture codes or patterns; DeleteShift validates again whatever it moves.
 * ShowValue then closes gaps where compaction asks for it, may add a blank to suit the list, and
 * presents the display text.
 */
#include "kiv/controls/picture_edit/pic_alpha.h"

#include "kiv/controls/picture_edit/pattern.h"
#include "platform/code_page.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kCodes = "9A#LUX0*P%";
constexpr char kEmptyMark = '\xB6';

std::optional<char> If(bool accepted, char c) { return accepted ? std::optional(c) : std::nullopt; }

}  // namespace

CPicAlpha::CPicAlpha(EditHost& host, const EditOptions& options)
    : CPicEdit(host, options, options.squeezeBlanks ? ' ' : kEmptyMark, "") {}

std::string CPicAlpha::DefaultPicture() const {
  const char code = options_.type == ValueType::Alphabetic ? 'A'
                    : options_.type == ValueType::Text     ? 'X'
                                                           : '9';
  return std::string(std::max(options_.width, 0), code);
}

EditMask CPicAlpha::CompilePicture(std::string_view picture, bool isDefault) {
  showBlanks_ = !isDefault;
  // The '<' stays in attributes_ because MatchMonthPattern expects its pattern to begin with one.
  if (const size_t start = picture.find('<'); start != picture.npos) {
    attributes_ = picture.substr(start);
    picture = picture.substr(0, start);
  }
  EditMask mask;
  for (const auto [c, quoted] : Unquote_Picture(picture)) {
    if (c == '\0') continue;
    const bool isCode = !quoted && kCodes.find(c) != kCodes.npos;
    isCode ? mask.AddCode(c) : mask.AddLiteral(c);
  }
  return mask;
}

void CPicAlpha::SetPatternTable(std::vector<std::string> patterns) {
  // A blank is an element in a pattern, so trailing padding would accept blanks if it stayed.
  for (std::string& pattern : patterns) pattern.resize(Trim_Right(pattern).size());
  patterns_ = std::move(patterns);
  currentPattern_ = 0;
}

void CPicAlpha::ClearValue() {
  CPicEdit::ClearValue();
  if (!options_.squeezeBlanks || focused_) return;
  for (const int position : mask_.WithCode('0')) value_[position] = '0';
}

std::optional<char> CPicAlpha::ValidateChar(int position, char c) {
  // More than a test: on the pattern paths this can change the insert mode and the current
  // pattern, so a call has effects even when the caller drops the result.
  if (!mask_.IsEditable(position) || c == '\0') return std::nullopt;
  // Typed, the mark of an empty position would be stored as a blank.
  if (c == fill_ && c != ' ') return std::nullopt;
  // Once a table is set it replaces the picture codes at every editable position.
  if (patterns_) return CheckPatternToggling(position, c, options_.letterCase);
  const bool letter = Is_Edit_Letter(c);
  const char forced = letter ? With_Case(c, options_.letterCase) : c;
  switch (mask_.CodeAt(position)) {
    case 'P': return CheckPatternToggling(position, c, LetterCase::AsTyped);
    case '%': return CheckPatternToggling(position, c, LetterCase::Upper);
    case 'A': return If(letter, forced);
    case 'L': return If(letter, With_Case(c, LetterCase::Lower));
    case 'U': return If(letter, With_Case(c, LetterCase::Upper));
    case '#':
    case '*': return If(letter || Is_Digit(c), forced);
    case 'X': return forced;
    default: return If(Is_Digit(c), c);
  }
}

// A character that does not fit in one mode is tried in the other, which then stays.
std::optional<char> CPicAlpha::CheckPatternToggling(int position, char c, LetterCase letterCase) {
  if (Is_Letter(c)) c = With_Case(c, letterCase);
  if (CheckPattern(position, c)) return c;
  // Digits get no second try here; CheckPattern has its own mode rule for them.
  if (Is_Digit(c)) return std::nullopt;
  SetInsertMode(!insertMode_);
  if (CheckPattern(position, c)) return c;
  SetInsertMode(!insertMode_);
  return std::nullopt;
}

bool CPicAlpha::CheckPattern(int position, char c) {
  // A digit does not overwrite a letter or an empty position but is inserted before it.
  if (!insertMode_ && Is_Digit(c) && !Is_Digit(value_[position])) SetInsertMode(true);
  std::string text = value_;
  // The whole value is tried as it would stand afterwards, one character longer in insert mode,
  // since a character may fit at its own place yet spoil what follows.
  text.replace(position, insertMode_ ? 0 : 1, 1, c);
  if (!patterns_) return Matches(text, attributes_, true);

  // The search starts at the pattern that matched last and goes round: with three patterns and the
  // second current, the order is 1, 2, 0. If all fail, the index is back where it began. An empty
  // table accepts everything.
  for (size_t tried = 0; tried < patterns_->size(); ++tried) {
    if (Matches(text, (*patterns_)[currentPattern_], false)) return true;
    currentPattern_ = (currentPattern_ + 1) % patterns_->size();
  }
  return patterns_->empty();
}

bool CPicAlpha::Matches(std::string_view text, std::string_view pattern, bool slashInAny) const {
  const size_t accepted = MatchMonthPattern(text, pattern, slashInAny);
  // The pattern must reach the end or an empty position. With '<3#', "12A" is accepted up to index
  // 2, where 'A' stands, so it is refused.
  return accepted == text.size() || text[accepted] == fill_;
}

bool CPicAlpha::InsertAt(int position, char c) {
  return InsertChar(mask_.Editable(position, mask_.Length()), c);
}

void CPicAlpha::Load(std::string_view text) {
  // What the value holds on entry returns wherever the new text leaves a position empty, which
  // preserves the zeros of ClearValue. The base version is called by name so that they are not
  // written again before Place runs.
  const std::string zeros = value_;
  CPicEdit::ClearValue();
  Place(text, 0);
  for (const int position : mask_.Editable(0, mask_.Length())) {
    if (IsEmptyAt(position)) value_[position] = zeros[position];
  }
}

// A refused character is dropped, but a refused blank passes its position over.
void CPicAlpha::Place(std::string_view text, int position) {
  // Leading blanks still use up positions here and Compact closes the gap later: "  AB" in four
  // positions is first stored at 2 and 3, then moved to 0 and 1.
  bool skipsBlanks = options_.compaction && !showBlanks_;
  position = mask_.EditableFrom(position);
  int endOfInput = EndOfInput();
  for (char c : text) {
    if (position == kNoPosition) break;
    if (c == fill_) c = ' ';
    const auto accepted = ValidateChar(position, c);
    // The position stays put for the next character, so "1-2" fills "99" as "12".
    if (!accepted && c != ' ') continue;
    if (accepted && c != ' ') skipsBlanks = false;
    if (accepted && !skipsBlanks) {
      // Past the end of the input there is nothing to shift, which keeps loading linear.
      if (position >= endOfInput) {
        value_[position] = *accepted;
      } else {
        InsertAt(position, *accepted);
        endOfInput = EndOfInput();
      }
    }
    position = mask_.NextEditable(position);
  }
}

// Characters pulled onto a position that refuses them are dropped.
void CPicAlpha::DeleteShift(int start, int end) {
  std::string following;
  for (const int position : mask_.Editable(end, EndOfInput())) following += value_[position];
  // The tail must be blanked before it is refilled, because pattern checks read value_ and would
  // otherwise see the old characters. Deleting the first digit of "12-34" under "99-99" refills
  // with "234" and gives "23-4".
  for (const int position : mask_.Editable(start, mask_.Length())) value_[position] = fill_;
  int position = mask_.EditableFrom(start);
  for (const char c : following) {
    // Empty marks move along unchecked, as ValidateChar refuses them. With start not above end,
    // positions cannot run out before the characters do.
    const auto accepted = c == fill_ ? c : ValidateChar(position, c);
    if (!accepted) continue;
    value_[position] = *accepted;
    position = mask_.NextEditable(position);
  }
}

std::string CPicAlpha::GetText(bool trim) const {
  std::string text = EditedText(0, mask_.Length());
  if (trim) text.resize(Trim_Right(text).size());
  return options_.oemText ? Ansi_To_Oem(text) : text;
}

void CPicAlpha::Compact() {
  // This shifts every character, literals included, so it suits only pictures without them, such
  // as those DefaultPicture builds.
  std::erase(value_, fill_);
  value_.resize(mask_.Length(), fill_);
}

// The text ends with its last literal or character, so nothing in the value is out of sight.
std::string CPicAlpha::DisplayText() const {
  std::string display = value_;
  int length = 0;
  for (int position = 0; position < mask_.Length(); ++position) {
    if (mask_.IsLiteral(position)) {
      length = position + 1;
    } else if (IsEmptyAt(position)) {
      // Other gaps are shown as blanks, but a password stops at the first one.
      if (options_.password) break;
      display[position] = ' ';
    } else {
      if (options_.password) display[position] = '*';
      length = position + 1;
    }
  }
  display.resize(length);
  return display;
}

void CPicAlpha::ShowValue(ShowReason reason) {
  if (options_.compaction && !showBlanks_) Compact();
  // The display text is built after this step, since the step may change the value.
  if (reason == ShowReason::Edited) InsertListSpace();
  const std::string display = DisplayText();
  Present(display, std::string_view(display).substr(0, value_.find(fill_)), reason);
}

// SANJ becomes SAN J when that is how the list's entry goes on.
void CPicAlpha::InsertListSpace() {
  const std::string typed = DisplayText();
  const int last = static_cast<int>(typed.size()) - 1;
  // Under squeezeBlanks a blank is the empty mark itself, so inserting one would add nothing. The
  // blank goes before the last character, so there must be at least two.
  if (!ListCompletes() || options_.squeezeBlanks || last < 1 || !mask_.IsEditable(last)) return;
  completionAdjusted_ = host_.ListHasBlankBeforeLast(typed) && InsertAt(last, ' ');
}

// At the end of the input there is nothing to overwrite, so the caret is thin there in either
// mode.
bool CPicAlpha::IsCaretThin() const { return insertMode_ || GetSelection().caret == EndOfInput(); }

}  // namespace kiv

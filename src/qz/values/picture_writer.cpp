// Writes a value into the positions of a compiled edit picture.

#include <algorithm>
#include <span>

#include "platform/environment.h"
#include "qz/values/dates.h"
#include "qz/values/edit_picture.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

using Role = CompiledPicture::Role;
using Position = CompiledPicture::Position;
using Positions = std::span<const Position>;

std::size_t Count_Role(Positions positions, Role role) {
  return static_cast<std::size_t>(std::ranges::count(positions, role, &Position::role));
}

std::size_t Count_Value_Positions(Positions positions) {
  return static_cast<std::size_t>(std::ranges::count_if(positions, &Position::TakesValue));
}

Positions Before_Point(Positions positions) {
  return {positions.begin(), std::ranges::find(positions, Role::Point, &Position::role)};
}

bool Is_Always_Shown(Role role) {
  return role == Role::Literal || role == Role::Sign || role == Role::CreditSign;
}

char Take_Character(std::string_view& source, char whenUsedUp) {
  if (source.empty()) return whenUsedUp;
  const char c = source.front();
  source.remove_prefix(1);
  return c;
}

// What is left of a zero in a picture of nines: a point with only blanks and zeros around it.
void Blank_Lone_Point(std::string& out, std::size_t point) {
  if (point >= out.size() || (point > 0 && out[point - 1] != ' ')) return;
  if (!scan::Holds_Only(std::string_view(out).substr(point + 1), " 0")) return;
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(point), out.end(), ' ');
}

// For a value that is too long: its characters fill the positions and nothing is edited.
std::string Write_Overflow(Positions positions, std::string_view source, char whenUsedUp) {
  std::string out;
  std::size_t point = std::string::npos;
  std::size_t positionsLeft = Count_Value_Positions(positions);
  for (const Position position : positions) {
    if (position.role == Role::Point) point = out.size();
    out += position.TakesValue() ? Take_Character(source, whenUsedUp) : position.shown;
    if (position.TakesValue() && --positionsLeft == 0 && position.role == Role::Digit) {
      Blank_Lone_Point(out, point);
    }
  }
  return out;
}

class NumberWriter {
 public:
  explicit NumberWriter(const CompiledPicture& compiled)
      : positions_(compiled.positions),
        integer_(compiled.integerDigits),
        fraction_(compiled.fractionDigits),
        integerPositionsLeft_(Count_Value_Positions(Before_Point(positions_))),
        positionsLeft_(Count_Value_Positions(positions_)),
        isZero_(scan::Holds_Only(integer_, "0") && scan::Holds_Only(fraction_, "0")),
        isEmpty_(isZero_ && integer_.empty()) {}

  std::string Write() {
    for (index_ = 0; index_ < positions_.size(); ++index_) {
      const Position position = positions_[index_];
      const bool finished = positionsLeft_ == 0 && integer_.empty() && fraction_.empty();
      if (finished && !Is_Always_Shown(position.role)) continue;
      if (position.TakesValue()) {
        WriteDigitPosition(position.role);
      } else if (position.role == Role::Point) {
        WritePoint(position.shown);
      } else if (position.role == Role::Separator) {
        WriteSeparator(position.shown);
      } else {
        if (position.role == Role::Sign) sign_ = out_.size();
        out_ += position.shown;
      }
    }
    return std::move(out_);
  }

 private:
  bool NextIs(Role role) const {
    return index_ + 1 < positions_.size() && positions_[index_ + 1].role == role;
  }
  bool FollowsSign() const { return !out_.empty() && sign_ == out_.size() - 1; }

  // The sign floats to the right, to end up beside the first digit.
  void MoveSignForward() {
    sign_ = out_.size();
    out_.insert(out_.size() - 1, 1, ' ');
  }

  void WriteDigitPosition(Role role) {
    if (role == Role::ZeroDigit) zeroFilling_ = true;
    if (integerPositionsLeft_ == 0) {
      out_ += FractionCharacter(role);
    } else if (integerPositionsLeft_-- > integer_.size()) {
      WriteLeadingPosition(role);
    } else {
      WriteIntegerDigit(role);
    }
    if (--positionsLeft_ == 0 && role == Role::Digit) Blank_Lone_Point(out_, point_);
  }

  void WriteLeadingPosition(Role role) {
    if (role == Role::StarDigit) {
      out_ += NextIs(Role::Point) ? '0' : '*';
    } else if (zeroFilling_ && role != Role::OptionalDigit) {
      out_ += '0';
    } else if (FollowsSign()) {
      MoveSignForward();
    } else {
      out_ += ' ';
    }
  }

  void WriteIntegerDigit(Role role) {
    const char digit = Take_Character(integer_, '0');
    const bool hidden =
        digit == '0' && role == Role::Digit && !zeroFilling_ && scan::Holds_Only(out_, " ");
    out_ += hidden ? ' ' : digit;
  }

  char FractionCharacter(Role role) {
    const char digit = Take_Character(fraction_, role == Role::StarDigit ? '*' : '0');
    const bool hidden = role == Role::Digit ? isZero_ : role == Role::OptionalDigit && isEmpty_;
    return hidden ? ' ' : digit;
  }

  void WritePoint(char shown) {
    const bool showsZeros =
        zeroFilling_ || Count_Role(positions_.subspan(index_), Role::ZeroDigit) > 0;
    point_ = out_.size();
    out_ += isEmpty_ && !showsZeros ? ' ' : shown;
  }

  void WriteSeparator(char shown) {
    const char previous = out_.empty() ? ' ' : out_.back();
    if (previous == '-' && (FollowsSign() || NextIs(Role::OptionalDigit))) {
      MoveSignForward();
    } else {
      out_ += Is_Digit(previous) ? shown : ' ';
    }
  }

  Positions positions_;
  std::string_view integer_;  // The digits not yet written.
  std::string_view fraction_;
  std::size_t integerPositionsLeft_;
  std::size_t positionsLeft_;
  bool isZero_;
  bool isEmpty_;  // A zero without even one integer digit.
  bool zeroFilling_ = false;
  std::size_t index_ = 0;
  std::string out_;
  std::size_t sign_ = std::string::npos;  // Places in out_.
  std::size_t point_ = std::string::npos;
};

std::string Write_Number(const CompiledPicture& compiled) {
  const Positions integerPart = Before_Point(compiled.positions);
  const std::size_t room = Count_Value_Positions(integerPart);
  const std::size_t plainRoom = room - Count_Role(integerPart, Role::StarDigit);
  const std::size_t needed = compiled.integerDigits.size();
  if (plainRoom > 0 && needed > plainRoom) return compiled.picture;
  if (needed <= room) return NumberWriter(compiled).Write();
  const std::string digits = compiled.integerDigits.substr(needed - room) + compiled.fractionDigits;
  return Write_Overflow(compiled.positions, digits, '0');
}

// Texts, dates and times.
class TextWriter {
 public:
  explicit TextWriter(const CompiledPicture& compiled)
      : compiled_(compiled),
        positions_(compiled.positions),
        source_(compiled.value),
        positionsLeft_(Count_Value_Positions(positions_)) {}

  std::string Write() {
    for (index_ = 0; index_ < positions_.size(); ++index_) {
      const Position position = positions_[index_];
      const bool finished = !compiled_.isDatePicture && positionsLeft_ == 0 && source_.empty();
      if (finished && !Is_Always_Shown(position.role)) continue;
      if (position.TakesValue()) {
        WriteCharacterPosition(position.role);
      } else if (position.role >= Role::Day) {
        WriteDatePart(position.role);
      } else if (position.role == Role::Separator) {
        out_ += !out_.empty() && Is_Digit(out_.back()) ? position.shown : ' ';
      } else {
        out_ += position.shown;
      }
    }
    return std::string(leftOut_, ' ') + out_;
  }

 private:
  static char Checked(char c, bool allowDigits) {
    return c == ' ' || Is_Letter(c) || (allowDigits && Is_Digit(c)) ? c : '?';
  }

  void WriteCharacterPosition(Role role) {
    const bool spare = positionsLeft_-- > source_.size();
    if (role == Role::OptionalDigit && spare) {
      ++leftOut_;
    } else if (role == Role::StarDigit) {
      out_ += StarCharacter();
    } else if (role == Role::OptionalDigit || role == Role::Letter) {
      out_ += Checked(Take_Character(source_, ' '), role == Role::OptionalDigit);
    } else {
      out_ += Take_Character(source_, role == Role::ZeroDigit ? '0' : ' ');
    }
  }

  char StarCharacter() {
    const bool beforePoint =
        index_ + 1 < positions_.size() && positions_[index_ + 1].role == Role::Point;
    const char c = Checked(Take_Character(source_, beforePoint ? '0' : ' '), true);
    return c == ' ' ? '*' : c;
  }

  void WriteDatePart(Role role) {
    const std::size_t width = Count_Role(positions_, role);
    const std::size_t end = out_.size() + width;
    out_ += DatePart(role, width);
    out_.resize(end, ' ');
    index_ += width - 1;
  }

  std::string_view DatePart(Role role, std::size_t width) const {
    constexpr std::size_t kMonthOffset = 4;
    constexpr std::size_t kDayOffset = 6;
    const std::string_view value = compiled_.value;
    const auto field = [&](std::size_t offset) {
      return value.substr(std::min(offset, value.size()), width);
    };
    switch (role) {
      case Role::Day: return field(SwapsDayAndMonth() ? kMonthOffset : kDayOffset);
      case Role::Month:
        if (width > 2) return Month_Abbreviation(Date_Month(value));
        return field(SwapsDayAndMonth() ? kDayOffset : kMonthOffset);
      case Role::Year: return field(kMonthOffset - width);
      case Role::Hours: return field(0);
      case Role::Minutes: return field(2);
      default: return field(4);
    }
  }

  bool SwapsDayAndMonth() const {
    return Count_Role(positions_, Role::Day) == 2 && Count_Role(positions_, Role::Month) == 2 &&
           environment::Get("QZ_DATE_PIC") == "USA";
  }

  const CompiledPicture& compiled_;
  Positions positions_;
  std::string_view source_;  // The characters not yet written.
  std::size_t positionsLeft_;
  std::size_t leftOut_ = 0;  // Spare '#' positions, which become blanks in front.
  std::size_t index_ = 0;
  std::string out_;
};

}  // namespace

std::string Apply_Edit_Picture(const CompiledPicture& compiled) {
  if (compiled.isNumber) return Write_Number(compiled);
  if (!compiled.isDatePicture &&
      compiled.value.size() > Count_Value_Positions(compiled.positions)) {
    return Write_Overflow(compiled.positions, compiled.value, ' ');
  }
  return TextWriter(compiled).Write();
}

RuntimeError Format_With_Picture(std::string_view value, std::string_view picture,
                                 std::string& out) {
  CompiledPicture compiled;
  const RuntimeError error = Compile_Edit_Picture(value, picture, compiled);
  if (error == RuntimeError::None) out = Apply_Edit_Picture(compiled);
  return error;
}

}  // namespace kiv

// Reads an edit picture into positions, and rounds the value to them.

#include <algorithm>
#include <set>

#include "qz/base/text.h"
#include "qz/values/dates.h"
#include "qz/values/edit_picture.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

using Role = CompiledPicture::Role;

constexpr std::string_view kDefaultSeparators = ".,'";
constexpr std::string_view kDefaultSecondarySeparators = ",'";
constexpr std::string_view kRepeatable = "#*09AX";
constexpr std::string_view kNotBeforeInnerSign = "#'*,.09AX";
constexpr std::string_view kBeforeCurrency = "(+-BR";
constexpr std::size_t kRepeatCountDigits = 6;

struct PictureSymbols {
  std::string currency = "S/.";
  std::string separators{kDefaultSeparators};
  std::string secondarySeparators{kDefaultSecondarySeparators};
};

PictureSymbols& Symbols() {
  static PictureSymbols symbols;
  return symbols;
}

bool Is_One_Of(char c, std::string_view characters) {
  return characters.find(c) != std::string_view::npos;
}

// Keeps the first error, after which it reads no further.
class PictureReader {
 public:
  PictureReader(CompiledPicture& out, bool negative)
      : out_(out), picture_(out.picture), negative_(negative) {}

  RuntimeError Read() {
    while (next_ < picture_.size() && error_ == RuntimeError::None) {
      start_ = next_++;
      ReadElement(At(start_));
    }
    return error_;
  }

  bool IsAlphanumeric() const { return alphanumeric_; }

 private:
  enum class Kind { Undecided, Numeric, Alphabetic };

  char At(std::size_t index) const {
    return index < picture_.size() ? To_Upper_Ascii(picture_[index]) : '\0';
  }
  char Previous() const { return start_ > 0 ? At(start_ - 1) : '\0'; }

  bool Take(char letter, std::size_t count = 1) {
    for (std::size_t i = 0; i < count; ++i) {
      if (At(next_ + i) != letter) return false;
    }
    next_ += count;
    return true;
  }

  void Fail(RuntimeError error) {
    if (error_ == RuntimeError::None) error_ = error;
  }
  void RequireKind(Kind kind) {
    if (kind_ != Kind::Undecided && kind_ != kind) Fail(RuntimeError::PictureMixedKinds);
    kind_ = kind;
  }
  void RequireFirstUse(Role role) {
    if (!used_.insert(role).second) Fail(RuntimeError::PictureSymbolRepeated);
  }

  void Add(Role role, char shown) { out_.positions.push_back({role, shown}); }
  void Add(Role role, std::string_view shown) {
    for (const char c : shown) Add(role, c);
  }

  void ReadElement(char symbol) {
    if (Is_One_Of(symbol, kRepeatable)) return AddPlaceholder(symbol);
    switch (symbol) {
      case '$': return ReadCurrency();
      case '{': return ReadQuoted('}');
      case '[': return ReadQuoted(']');
      case '.':
      case ',':
      case '\'': return ReadSeparator(symbol);
      case '(': return ReadOpeningParenthesis();
      case ')': return ReadClosingParenthesis();
      case '+': return AddSign(Role::Sign, negative_ ? "-" : "+");
      case '-':
        if (afterDatePart_) break;  // A hyphen, as in DD-MMM-YY.
        return AddSign(Role::Sign, negative_ ? "-" : " ");
      case 'C':
        if (Take('R')) return AddSign(Role::CreditSign, negative_ ? "CR" : "  ");
        break;
      case 'D':
        if (Take('B')) return AddSign(Role::CreditSign, negative_ ? "DB" : "  ");
        return ReadDatePart(Role::Day, symbol);
      case 'M': return ReadDatePart(Role::Month, symbol);
      case 'Y': return ReadDatePart(Role::Year, symbol);
      case 'H': return ReadDatePart(Role::Hours, symbol);
      case 'I': return ReadDatePart(Role::Minutes, symbol);
      case 'S': return ReadDatePart(Role::Seconds, symbol);
      default: break;
    }
    Add(Role::Literal, picture_[start_]);
  }

  void AddPlaceholder(char symbol) {
    if (symbol == '9' || symbol == '0') RequireKind(Kind::Numeric);
    if (symbol == 'A') RequireKind(Kind::Alphabetic);
    if (symbol == 'A' || symbol == 'X') alphanumeric_ = true;
    switch (symbol) {
      case '#': return Add(Role::OptionalDigit, symbol);
      case '*': return Add(Role::StarDigit, symbol);
      case '0': return Add(Role::ZeroDigit, symbol);
      case '9': return Add(Role::Digit, symbol);
      case 'A': return Add(Role::Letter, symbol);
      default: return Add(Role::AnyCharacter, symbol);
    }
  }

  void ReadCurrency() {
    RequireKind(Kind::Numeric);
    RequireFirstUse(Role::Currency);
    const bool afterCreditSign = start_ == 2 && out_.positions.size() == 2 &&
                                 out_.positions.front().role == Role::CreditSign;
    const bool second = start_ == 1 && Is_One_Of(Previous(), kBeforeCurrency);
    if (start_ != 0 && !second && !afterCreditSign) Fail(RuntimeError::PictureCurrencyMisplaced);
    Add(Role::Currency, Symbols().currency);
  }

  std::string_view TakeUpTo(char closing) {
    const std::string_view text = picture_.substr(next_, picture_.find(closing, next_) - next_);
    next_ += text.size() + 1;
    return text;
  }

  void ReadQuoted(char closing) { Add(Role::Literal, TakeUpTo(closing)); }

  void ReadSeparator(char symbol) {
    RequireKind(Kind::Numeric);
    if (symbol == '.') RequireFirstUse(Role::Point);
    Add(symbol == '.' ? Role::Point : Role::Separator,
        Symbols().separators[kDefaultSeparators.find(symbol)]);
  }

  void ReadOpeningParenthesis() {
    if (start_ > 1 || (start_ == 1 && Previous() != '$')) return ReadRepeatCount();
    RequireKind(Kind::Numeric);
    parenthesisOpen_ = negative_;
    if (negative_) Add(Role::Literal, '(');
  }

  void ReadRepeatCount() {
    if (!Is_One_Of(Previous(), kRepeatable)) return Fail(RuntimeError::PictureInvalidRepeat);
    const int count = Text_Field_To_Int(TakeUpTo(')'), 0, kRepeatCountDigits);
    if (count == 0) return Fail(RuntimeError::PictureParenthesisMisplaced);
    for (int i = 1; i < count; ++i) AddPlaceholder(Previous());
  }

  void ReadClosingParenthesis() {
    RequireKind(Kind::Numeric);
    if (next_ != picture_.size()) return Fail(RuntimeError::PictureParenthesisMisplaced);
    if (!negative_) return;
    if (!parenthesisOpen_) return Fail(RuntimeError::PictureParenthesisUnopened);
    Add(Role::Literal, ')');
  }

  void AddSign(Role role, std::string_view shown) {
    RequireKind(Kind::Numeric);
    RequireFirstUse(Role::Sign);
    const bool last = next_ == picture_.size();
    if (!last && Is_One_Of(Previous(), kNotBeforeInnerSign))
      Fail(RuntimeError::PictureSignMisplaced);
    Add(role, shown);
  }

  void ReadDatePart(Role role, char letter) {
    out_.isDatePicture = true;
    if (!Take(letter)) return Add(Role::Literal, picture_[start_]);
    RequireFirstUse(role);
    afterDatePart_ = true;
    if (role == Role::Month) Take(letter);
    if (role == Role::Year) Take(letter, 2);
    Add(role, picture_.substr(start_, next_ - start_));
  }

  CompiledPicture& out_;
  std::string_view picture_;
  bool negative_;
  std::size_t start_ = 0;  // Of the element being read.
  std::size_t next_ = 0;
  Kind kind_ = Kind::Undecided;
  std::set<Role> used_;
  bool alphanumeric_ = false;
  bool afterDatePart_ = false;
  bool parenthesisOpen_ = false;
  RuntimeError error_ = RuntimeError::None;
};

// The dropped decimals stay in the value; no position shows them.
void Round_To_Picture(CompiledPicture& compiled) {
  const auto& positions = compiled.positions;
  const auto point = std::ranges::find(positions, Role::Point, &CompiledPicture::Position::role);
  const auto shown = static_cast<std::size_t>(
      std::count_if(point, positions.end(), [](auto position) { return position.TakesValue(); }));
  if (compiled.fractionDigits.size() <= shown || compiled.fractionDigits[shown] < '5') return;

  std::string kept = compiled.integerDigits + compiled.fractionDigits.substr(0, shown);
  Increment_Digits(kept);
  compiled.integerDigits = kept.substr(0, kept.size() - shown);
  compiled.fractionDigits.replace(0, shown, kept, kept.size() - shown);
}

}  // namespace

RuntimeError Compile_Edit_Picture(std::optional<std::string_view> value, std::string_view picture,
                                  CompiledPicture& out) {
  out = {};
  out.picture = Until_Nul(picture);
  out.value = Until_Nul(value.value_or(""));
  const std::optional<NumberParts> number = Split_Number_Text(out.value);

  PictureReader reader(out, !value || (number && number->sign == '-'));
  if (const RuntimeError error = reader.Read(); error != RuntimeError::None) return error;

  out.isNumber = number && !reader.IsAlphanumeric() && !out.isDatePicture;
  if (out.isNumber) {
    out.integerDigits = number->integer;
    out.fractionDigits = number->fraction;
    Round_To_Picture(out);
  }
  return RuntimeError::None;
}

void Set_Picture_Currency(std::string_view symbol) { Symbols().currency = Until_Nul(symbol); }

std::string_view Picture_Currency() { return Symbols().currency; }

void Set_Picture_Separators(std::string_view separators) {
  separators = Until_Nul(separators).substr(0, kDefaultSeparators.size());
  Symbols().separators = Join_Texts({separators, kDefaultSeparators.substr(separators.size())});
}

std::string_view Picture_Separators() { return Symbols().separators; }

void Set_Secondary_Separators(std::string_view separators) {
  separators = Until_Nul(separators).substr(0, kDefaultSecondarySeparators.size());
  Symbols().secondarySeparators =
      Join_Texts({separators, kDefaultSecondarySeparators.substr(separators.size())});
}

std::string_view Secondary_Separators() { return Symbols().secondarySeparators; }

}  // namespace kiv

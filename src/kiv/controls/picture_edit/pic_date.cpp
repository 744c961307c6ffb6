#include "kiv/controls/picture_edit/pic_date.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "kiv/controls/picture_edit/month_entry.h"
#include "qz/base/text.h"
#include "qz/values/dates.h"

namespace kiv {
namespace {

constexpr char kDay = 'D';
constexpr char kMonth = 'M';
constexpr char kYear = 'Y';
constexpr size_t kMonthNameLength = 3;
constexpr size_t kFullYearLength = 4;
constexpr int kFirstYear = 1885;
constexpr int kLastYear = 2100;
// A short year below its pivot is in this century (millennium, for three digits), else in the one
// before.
constexpr int kTwoDigitPivot = 51;
constexpr int kThreeDigitPivot = 501;
constexpr int kThisCentury = 2000;
constexpr int kTwentiethCentury = 1900;
constexpr int kThisMillennium = 2000;
constexpr int kLastMillennium = 1000;

size_t Longest_Group(char code) {
  return code == kDay ? 2 : code == kMonth ? kMonthNameLength : code == kYear ? kFullYearLength : 0;
}

int Leading_Number(std::string_view text) {
  text = Trim(text);
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

// A letter's group is its first run of two or more; a single letter is a literal.
EditMask CPicDate::CompilePicture(std::string_view picture, bool) {
  EditMask mask;
  char previous = 0;
  for (const auto [c, quoted] : Unquote_Picture(picture)) {
    const size_t compiled = mask.WithCode(c).size();
    const bool continuesRun = !quoted && c == previous && compiled < Longest_Group(c);
    if (continuesRun && (compiled == 0 || mask.IsEditable(mask.Length() - 1))) {
      mask.PromoteLast();
      mask.AddCode(c);
    } else if (c != '\0') {
      mask.AddLiteral(c);
    }
    previous = quoted ? '\0' : c;
  }
  return mask;
}

bool CPicDate::HasMonthNames() const { return mask_.WithCode(kMonth).size() == kMonthNameLength; }

bool CPicDate::SwapsDayAndMonth() const {
  return options_.monthFirst && !Group(kDay).empty() && !Group(kMonth).empty() && !HasMonthNames();
}

// A month-name group takes either two digits or the letters of a name.
std::optional<char> CPicDate::ValidateChar(int position, char c) const {
  if (mask_.CodeAt(position) != kMonth || !HasMonthNames())
    return CPicGroups::ValidateChar(position, c);
  const std::string before(Trim(EditedText(mask_.WithCode(kMonth).front(), position)));
  if (before.empty() || Is_Digit(before.front())) {
    if (Is_Digit(c) && before.size() < 2) return c;
    if (!before.empty()) return std::nullopt;
  }
  if (!Begins_Month_Name(before + c)) return std::nullopt;
  return With_Case(c, options_.letterCase);
}

// No full year begins with that digit, so the user is typing a short one.
void CPicDate::BeforeTyping(int position, char c) {
  const std::vector<int> year = mask_.WithCode(kYear);
  if (year.size() != kFullYearLength || position != year.front() || c == '1' || c == '2') return;
  for (const int member : year) value_[member] = fill_;
}

bool CPicDate::IsPassedOver(int position) const {
  if (!HasMonthNames() || position != mask_.WithCode(kMonth).back()) return false;
  return IsEmptyAt(position) && Is_Digit(value_[position - 1]) && Is_Digit(value_[position - 2]);
}

void CPicDate::Load(std::string_view text) {
  lastDate_ = text;
  lastDate_->resize(kDateLength, ' ');
  const std::string year = lastDate_->substr(0, 4);
  std::string month = lastDate_->substr(4, 2);
  std::string day = lastDate_->substr(6, 2);
  if (SwapsDayAndMonth()) std::swap(day, month);
  if (const int number = Leading_Number(month); HasMonthNames() && number >= 1 && number <= 12) {
    month = Month_Abbreviation(number);
  }
  SetGroup(kDay, day);
  SetGroup(kMonth, month);
  SetGroup(kYear, year.substr(kFullYearLength - Group(kYear).size()));
}

std::string CPicDate::NormalizeYear(std::string_view text) const {
  text = Trim(text);
  if (text.empty()) return {};
  // A gap would make "2 24" the year 2, which is not what the user sees.
  if (text.find(' ') != text.npos) return "0000";
  int year = Leading_Number(text);
  // The digits shown for the date loaded stand for its own year, in whatever century: 55 is still
  // 2055 when only the day of 15/06/55 was changed, and a year refused as 0000 stays refused. An
  // empty date, 00000000, has no year to lend.
  const std::string_view date = lastDate_ ? std::string_view(*lastDate_) : "";
  const std::string_view loaded = date.substr(0, kFullYearLength);
  if (text.size() == Group(kYear).size() && text.size() < kFullYearLength &&
      loaded.size() == kFullYearLength && loaded.ends_with(text) &&
      std::ranges::all_of(loaded, Is_Digit) && Leading_Number(date) != 0) {
    year = Leading_Number(loaded);
  } else if (text.size() <= 2) {
    year += year < kTwoDigitPivot ? kThisCentury : kTwentiethCentury;
  } else if (text.size() == 3) {
    year += year < kThreeDigitPivot ? kThisMillennium : kLastMillennium;
  }
  if (lastDate_ && (year < kFirstYear || year > kLastYear)) year = 0;
  return fmt::format("{:04}", year);
}

std::string CPicDate::NormalizeMonth(std::string_view text) const {
  const auto named = Month_From_Letters(Trim(text));
  return named ? fmt::format("{:02}", *named) : Two_Digits(text);
}

std::string CPicDate::GetText(bool trim) const {
  if (trim && Trim(EditedText(0, mask_.Length())).empty()) return {};
  std::string year = NormalizeYear(Group(kYear));
  std::string month = NormalizeMonth(Group(kMonth));
  std::string day = Two_Digits(Group(kDay));
  if (SwapsDayAndMonth()) std::swap(day, month);

  auto complete = [&](std::string& part, char code, size_t offset, std::string_view otherwise) {
    if (Group(code).empty()) {
      part = lastDate_ ? lastDate_->substr(offset, otherwise.size()) : "";
      if (Leading_Number(part) == 0) part = otherwise;
    }
    part.resize(otherwise.size(), ' ');
  };
  complete(year, kYear, 0, "2001");
  complete(month, kMonth, 4, "01");
  complete(day, kDay, 6, "01");
  return year + month + day;
}

}  // namespace kiv

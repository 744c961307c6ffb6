// Dated identifiers: four characters, a date and six more. The short form has the date as four
// digits in base 32, counting 13 months a year and 32 days a month from the year 2000.
#include <fmt/format.h>

#include <algorithm>

#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/values/dates.h"

namespace kiv {
namespace {

constexpr std::string_view kCodeDigits = "123456789ABCDEFGHIJKLMNOPQRSTUVW";
constexpr int kCodeBase = 32;
constexpr size_t kCodeLength = 4;
constexpr size_t kPrefixLength = 4;
constexpr size_t kSuffixLength = 6;
constexpr int kCodedMonths = 13;
constexpr int kCodedDays = 32;
constexpr int kFirstCodedYear = 2000;
constexpr int kCodedYears = 100;

std::string Date_Code(std::string_view date) {
  const int months = Date_Year(date) % kCodedYears * kCodedMonths + Date_Month(date);
  auto number = static_cast<unsigned>(months * kCodedDays + Date_Day(date));
  std::string code(kCodeLength, ' ');
  for (auto digit = code.rbegin(); digit != code.rend(); ++digit, number /= kCodeBase) {
    *digit = kCodeDigits[number % kCodeBase];
  }
  return code;
}

std::string Date_Of_Code(std::string_view code) {
  size_t number = 0;
  for (const char digit : code) {
    const size_t value = kCodeDigits.find(digit);
    number = number * kCodeBase + (value == std::string_view::npos ? 0 : value);
  }
  const size_t months = number / kCodedDays;
  return fmt::format("{:04}{:02}{:02}", kFirstCodedYear + months / kCodedMonths,
                     months % kCodedMonths, number % kCodedDays);
}

StatementResult Builtin_REDUCIR(Statement& call) {
  const Value value = call.Item();
  Trace_Details({LogItem::Raw(value.bytes)});
  std::string identifier = value.bytes;
  identifier.resize(kPrefixLength + kDateLength + kSuffixLength);
  std::ranges::replace_if(
      identifier, [](char c) { return c == ' ' || c == '\0'; }, '0');
  const std::string code = Date_Code(identifier.substr(kPrefixLength, kDateLength));
  return call.Return(Text_Like(identifier.replace(kPrefixLength, kDateLength, code), value.desc));
}

StatementResult Builtin_EXTENDER(Statement& call) {
  const Value value = call.Item();
  Trace_Details({LogItem::Raw(value.bytes)});
  std::string identifier = value.bytes;
  identifier.resize(kPrefixLength + kCodeLength + kSuffixLength);
  const std::string date = Date_Of_Code(identifier.substr(kPrefixLength, kCodeLength));
  return call.ReturnText(identifier.replace(kPrefixLength, kCodeLength, date), value.desc.type);
}

}  // namespace

void Install_Dated_Identifier_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Reducir, "REDUCIR", Builtin_REDUCIR},
      {Extender, "EXTENDER", Builtin_EXTENDER},
  });
}

}  // namespace kiv

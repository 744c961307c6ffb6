/*
 * Compares each text with the one before and, when they differ, splits off the changed tail and
 * blinks it until a lapse time has passed. Setup must come first, since Update does nothing until
 * it has armed the object. Each later Update either begins a blink, turns it to its other half or
 * ends it, and then sets or kills the owner's timer to match.
 */
#include "kiv/look/change_highlight.h"

#include <algorithm>
#include <charconv>

#include "kiv/toolkit/message.h"
#include "qz/base/clock.h"
#include "qz/base/text.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr double kDefaultFlashSeconds = 0.5;
constexpr int kDefaultLapseSeconds = 3;

std::chrono::milliseconds Flash_Period() {
  constexpr double kShortestSeconds = 0.01;
  constexpr double kLongestSeconds = 86400;
  const double seconds = Runtime_Settings().highlightFlashTime.value_or(kDefaultFlashSeconds);
  // Written this way round, the test also turns a value that is not a number into the shortest
  // period.
  return std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(
      seconds > kShortestSeconds ? std::min(seconds, kLongestSeconds) : kShortestSeconds));
}

std::optional<double> Number_In(std::string_view text) {
  text = Trim(text);
  const bool negative = text.starts_with('-');
  if (!text.empty() && Is_Sign_Char(text.front())) text = Skip_Blanks(text.substr(1));
  // Exponents and thousands separators are refused, so such texts are compared as text. A blank
  // after the sign is accepted: "- 12.5" gives -12.5.
  if (Copy_While_In_Set(text, "0123456789.") != text) return std::nullopt;

  double number = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
  return negative ? -number : number;
}

bool Has_Risen(std::string_view from, std::string_view to) {
  const auto before = Number_In(from);
  const auto after = Number_In(to);
  // As numbers, "9" to "10" is a rise, though as text it would be a fall.
  return before && after ? *after > *before : to > from;
}

}  // namespace

ChangeHighlight::ChangeHighlight()
    : flashPeriod_(Flash_Period()),
      lapse_(std::chrono::seconds(
          Runtime_Settings().highlightLapseTime.value_or(kDefaultLapseSeconds))) {}

void ChangeHighlight::Setup(const CodeRef& style, WindowHandle owner, ColourPair defaults) {
  armed_ = true;
  owner_ = owner;

  ColorRequestList requests;
  Request_Pair(requests, rising_, scheme::kNone, SystemColour::None, SystemColour::None);
  Request_Pair(requests, falling_, scheme::kNone, SystemColour::None, SystemColour::None);
  Resolve_Style(style, requests);

  auto complete = [](ColourPair& pair, ColourPair with) {
    if (pair.text == kColourUndefined) pair.text = with.text;
    if (pair.back == kColourUndefined) pair.back = with.back;
  };
  complete(rising_, defaults);
  // The rising pair must be complete by now, as it fills the gaps in the falling one.
  complete(falling_, rising_);
}

bool ChangeHighlight::Update(std::string_view text) {
  if (!armed_) return false;
  // The first text only sets the standard for comparison and does not blink.
  if (!previous_) previous_ = text;

  if (text != *previous_) {
    Begin(text);
  } else if (IsActive()) {
    shown_ = !shown_;
    // A blink ends only on turning dark, so no lit half is cut short. With a period of 0.5 seconds
    // and a lapse of 3, it is lit at 3.0 and ends at 3.5.
    if (!shown_ && Clock_Read_Counter().Total() > *dueMicros_) dueMicros_.reset();
  }

  if (IsActive()) {
    Set_Timer(owner_, kTimer, flashPeriod_);
  } else {
    Kill_Timer(owner_, kTimer);
  }
  return shown_;
}

void ChangeHighlight::Begin(std::string_view text) {
  size_t unchanged = 0;
  // Only texts of equal length share a beginning: "12.50" to "12.75" blinks "75", but "9.5" to
  // "10.5" blinks whole.
  if (text.size() == previous_->size()) {
    unchanged = static_cast<size_t>(std::ranges::mismatch(text, *previous_).in1 - text.begin());
  }
  parts_ = {std::string(text.substr(0, unchanged)), std::string(text.substr(unchanged)),
            Has_Risen(*previous_, text) ? rising_ : falling_};
  previous_ = text;
  dueMicros_ = Clock_Read_Counter().Total() + lapse_.count();
  shown_ = true;
}

}  // namespace kiv

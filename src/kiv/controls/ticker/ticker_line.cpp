/*
 * Turns the members of the owner's first phase into one endless line of coloured text. A refill
 * takes one step of the walk: a whole member when no file is bound to it, otherwise one record of
 * it. Characters and their colours sit in two containers of equal length, so whatever is added to
 * or dropped from one must be matched in the other.
 */
#include "kiv/controls/ticker/ticker_line.h"

#include "db/view_excursion.h"
#include "kiv/forms/event_dispatch.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/walks.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

constexpr uint16_t kTrimmed = 0x0080;  // of ObjectItem::inputFlags

}  // namespace

// What the style leaves undefined takes the system's colours here, once, instead of as each
// character is drawn.
ColourPair Ticker_Colours(const CodeRef& style) {
  ColourPair colours;
  ColorRequestList requests;
  Request_Pair(requests, colours, scheme::kTicker, SystemColour::WindowText, SystemColour::Window);
  Resolve_Style(style, requests);
  return colours;
}

TickerLine::TickerLine(const ObjectDef& owner) {
  if (!owner.phases.empty()) members_ = Child_Defs(owner, owner.phases.front().phase);
}

void TickerLine::Scroll(size_t count) {
  count = std::min(count, text_.size());
  text_.erase(0, count);
  colours_.erase(colours_.begin(), colours_.begin() + static_cast<ptrdiff_t>(count));
}

void TickerLine::Append(std::string_view text, bool trim, ColourPair colours) {
  // The length is given because the second character is a NUL, which would otherwise end the
  // literal.
  if (trim) text = Skip_Char(Trim_Right(text, {" \0", 2}), ' ');
  // text_ never outgrows kCapacity, so the subtraction cannot wrap: with 1590 characters held, 6
  // of the next 10 go in.
  text_ += text.substr(0, kCapacity - text_.size());
  colours_.resize(text_.size(), colours);
  if (!text.empty()) walkAddedText_ = true;
}

bool TickerLine::Refill() {
  // The walk is over. Its flag is cleared for the next walk, and one that added nothing answers
  // false, so a caller can loop on the result without hanging on empty members.
  if (currentMember_ == members_.size()) {
    currentMember_ = 0;
    if (!std::exchange(walkAddedText_, false) || members_.empty()) return false;
  }
  const ObjectDef& member = *members_[currentMember_];
  if (member.container.boundFile == 0) {
    AppendObject(member);
  } else if (AppendRecord(member)) {
    return true;
  }
  ++currentMember_;
  return true;
}

bool TickerLine::AppendRecord(const ObjectDef& member) {
  const FileNumber file = member.container.boundFile;
  const ViewNumber view = member.container.boundView;
  const ViewExcursion excursion(file, view);
  // Taken out before use, so no old position survives a failure. If the record can no longer be
  // visited, the member starts again at its first.
  const std::optional<RecordPosition> wanted = std::exchange(nextRecord_, std::nullopt);
  if (!(wanted && excursion.Visit(*wanted)) && !Walk_Goes_On(Read_First(file, view))) return false;
  AppendObject(member);

  RecordPosition next;
  // Reads ahead just to learn where the next call must resume. At the end no position is kept, and
  // false sends the walk on to the next member.
  if (!Walk_Goes_On(Read_Next(file, view)) || Failed(Get_Position(file, view, next))) return false;
  nextRecord_ = next;
  return true;
}

void TickerLine::AppendObject(const ObjectDef& object, int depth) {
  if (object.IsItem()) return AppendItem(object);
  if (depth == kMaxObjectDepth) return;
  for (const ObjectPtr& child : Child_Defs(object)) AppendObject(*child, depth + 1);
}

void TickerLine::AppendItem(const ObjectDef& item) {
  Run_Phase_Procedures(item, Phase::Display, PhasePart::Before);
  const std::string text = Get_Text(item, {.align = false, .fieldPicture = true}).text;
  Append(text, item.item.inputFlags & kTrimmed, Ticker_Colours(item.item.style));
  Run_Phase_Procedures(item, Phase::Display, PhasePart::After);
}

}  // namespace kiv

// The text behind a ticker: the characters that wait to be drawn, and the endless walk over the
// ticker's members that brings more. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_types.h"
#include "kiv/look/colour_requests.h"
#include "qz/program/object_def.h"

namespace kiv {

class TickerLine {
 public:
  static constexpr size_t kCapacity = 1596;

  explicit TickerLine(const ObjectDef& owner);

  std::string_view Text() const { return text_; }
  ColourPair ColoursAt(size_t position) const { return colours_[position]; }

  void Clear() { Scroll(text_.size()); }
  // Drops that many characters from the front.
  void Scroll(size_t count);
  // What finds no room is lost.
  void Append(std::string_view text, bool trim, ColourPair colours);

  // Appends the next member's text, or that of its next record; the program's views do not move.
  // Runs program code. False when a whole walk over the members has added nothing.
  bool Refill();

 private:
  // False once the member has no further record.
  bool AppendRecord(const ObjectDef& member);
  void AppendObject(const ObjectDef& object, int depth = 0);
  void AppendItem(const ObjectDef& item);

  std::vector<ObjectPtr> members_;
  size_t currentMember_ = 0;
  std::optional<RecordPosition> nextRecord_;
  bool walkAddedText_ = false;
  std::string text_;
  std::vector<ColourPair> colours_;
};

// The colours of the band or of one item. Evaluating the style can run program code.
ColourPair Ticker_Colours(const CodeRef& style);

}  // namespace kiv

/*
 * Walks the records of a served view in the view's own order or, with kByKey, along a key from a
 * start value up to a bound. First or ResumeAt must place the view before Next moves it, as the
 * position is kept in the view and not here. Every read goes through Found, which keeps a real
 * failure for the caller.
 */
#include "net/remote/key_range.h"

#include <algorithm>

#include "db/file_layer.h"

namespace kiv {
namespace {

std::string_view Cut_To_Key(std::string_view value, const KeyDef* key) {
  return value.substr(0, key != nullptr ? key->length : 0);
}

}  // namespace

// The members' order matters: start_ and bound_ are cut with key_, so it must be set before them.
// A keyLength of 0 keeps the whole key; with 3, "ABCDEF" starts at "ABC".
KeyRange::KeyRange(ServedView& source, const RemoteSelection& selection, const RemotePageData& page)
    : source_(source),
      selection_(selection),
      key_(Get_Key_Def(source.File().Number(), selection.key)),
      start_(Cut_To_Key(page.startValue, key_)
                 .substr(0, selection.keyLength != 0 ? selection.keyLength : SIZE_MAX)),
      bound_(Cut_To_Key(page.boundValue, key_)) {}

bool KeyRange::First() {
  if (!selection_.Has(RemoteSelection::kByKey)) return Found(source_.Read(ReadMode::First));
  return ReadFirstByKey() && IsWithinBound();
}

bool KeyRange::Next() {
  if (!selection_.Has(RemoteSelection::kByKey)) return Found(source_.Read(ReadMode::Next));
  const bool staysInSet = selection_.start == Comparison::Equal;
  return (staysInSet ? ReadInSet(ReadMode::Next) : ReadByKey(ReadMode::Next)) && IsWithinBound();
}

bool KeyRange::ResumeAt(RecordPosition position) {
  return Found(source_.File().ReadAtPositionWithGroups(source_.View(), position));
}

bool KeyRange::ReadByKey(ReadMode mode) {
  return key_ != nullptr &&
         Found(source_.File().ReadByKey(source_.View(), *key_, mode, LockMode::Read, start_));
}

bool KeyRange::ReadInSet(ReadMode mode) {
  return key_ != nullptr && Found(source_.File().ReadKeySet(source_.View(), {key_, start_}, mode));
}

bool KeyRange::ReadFirstByKey() {
  // With keys 10, 20, 20, 30 and the value 20, Less lands on a 20 and steps back to 10, while
  // Greater steps on to 30.
  switch (selection_.start) {
    case Comparison::Less:
      return ReadByKey(ReadMode::KeyAtMost) && PassEqualKeys(ReadMode::Previous);
    case Comparison::AtMost: return ReadByKey(ReadMode::KeyAtMost);
    case Comparison::Equal: return ReadInSet(ReadMode::First);
    case Comparison::Greater:
      return ReadByKey(ReadMode::KeyAtLeast) && PassEqualKeys(ReadMode::Next);
    case Comparison::AtLeast: return ReadByKey(ReadMode::KeyAtLeast);
    default: return false;
  }
}

// With duplicates, or a value that is only the start of a key, there may be many.
bool KeyRange::PassEqualKeys(ReadMode direction) {
  while (source_.File().InKeySet(source_.View(), {key_, start_})) {
    if (!ReadByKey(direction)) return false;
  }
  return true;
}

// A key search that finds nothing answers that no record follows; a damaged file must not pass for
// a short one.
bool KeyRange::Found(RuntimeError read) {
  if (Failed(read) && !Ends_Walk(read)) failure_ = read;
  return !Failed(read);
}

// A key that cannot be compared counts as outside. key_ is not null here, because a read by key
// has succeeded before each call.
bool KeyRange::IsWithinBound() const {
  if (selection_.bound == Comparison::None) return true;
  const int order = source_.File().KeyMatches(source_.View(), *key_, bound_);
  return order != kKeyNotComparable && Satisfies(order, selection_.bound);
}

}  // namespace kiv

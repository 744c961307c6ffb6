/*
 * Walks a compiled list definition and builds its entries, literals from their operands and
 * records by reading a view. Run drives the walk and passes the parts to AddLiteral and
 * AddRecords, which append to one shared result in the order of the definition. With a filter,
 * Search_In and Search_For work out a start value for a key, so that ReadRecords can begin at the
 * matches and stop after them. A view that does not open ends the whole production without a
 * result.
 */
#include "kiv/controls/list/list_source.h"

#include <chrono>

#include "kiv/toolkit/look.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/borrowed_view.h"
#include "qz/interpreter/fields/field_lists.h"
#include "qz/interpreter/walks.h"

namespace kiv {
namespace {

constexpr uint8_t kListHeader = 14;  // the next literal entry is the header
constexpr size_t kViewWordLength = 4;
constexpr std::chrono::milliseconds kPatience{400};

std::optional<CodeCursor> Take_Part(CodeCursor& list, uint8_t kind) {
  if (!list.Accept(kind)) return std::nullopt;
  return list.Take(list.U16());
}

std::string Text_Of(CodeCursor operand) { return Eval_Operand_Display(operand).value; }

std::optional<std::string> Trimmed_Text_Of(const std::optional<CodeCursor>& operand) {
  if (!operand) return std::nullopt;
  return std::string(Trim_Right(Text_Of(*operand)));
}

// What comes first in the segment's order.
char Padding_Of(const KeySegment& segment) {
  // Search_For fills the rest of a segment with this byte, so that a search for "at least" this
  // value starts ahead of the records that continue the typed text.
  if (!segment.IsDescending()) return '\0';
  return Is_Text_Type(segment.Type()) ? '\xFF' : '\x7F';
}

// Where the records that begin with the filter start.
struct KeySearch {
  ViewNumber key = 0;
  std::string value;
  std::string filter;
  bool findsOneAtMost = false;
  bool findsNone = false;
};

// A group's fixed key part may end inside the segment that the user types into.
KeySearch Search_For(const KeyDef& key, const std::string& fixed, std::string_view typed) {
  size_t start = 0;
  auto segment = key.segments.begin();
  // Skips the segments that the fixed part fills, but never the last one. With segments of 4 and
  // 10 bytes and the fixed part "ABCDEF", start becomes 4 and "EF" is left over for the second
  // segment.
  while (segment + 1 != key.segments.end() && start + segment->length <= fixed.size()) {
    start += segment++->length;
  }
  const std::string fixedStart = fixed.substr(start);
  // The longer of the two texts becomes the filter if it continues the other. With "EF" fixed,
  // typing "E" searches for "EF" and typing "EFG" for "EFG"; typing "X" contradicts the fixed
  // part, so nothing can be found.
  KeySearch search{.key = static_cast<ViewNumber>(kKeyBase + key.number),
                   .filter = fixedStart.starts_with(typed) ? fixedStart : std::string(typed)};
  search.findsNone = !search.filter.starts_with(fixedStart);
  search.findsOneAtMost = search.filter.size() > segment->length;
  search.value = fixed.substr(0, start) + search.filter;
  for (; segment != key.segments.end(); ++segment) {
    start += segment->length;
    // Only what is still short of the segment's end is padded, each segment with its own byte,
    // since ascending and descending ones may be mixed in one key.
    if (search.value.size() < start) search.value.resize(start, Padding_Of(*segment));
  }
  search.value.resize(key.length);
  return search;
}

// None when the view has no key to search by.
std::optional<KeySearch> Search_In(FileNumber file, ViewNumber view, std::string_view typed) {
  const ViewTarget target = Resolve_View(file, view);
  const KeyDef* key = target.group ? target.group->key : Get_Key_Def(file, kKeyBase + 1);
  if (key == nullptr || key->segments.empty()) return std::nullopt;
  if (target.group && target.group->workFile) return std::nullopt;
  std::string fixed = target.group ? target.group->keyValue : "";
  if (target.file->Kind() == StorageKind::Keyed && !key->allViews) {
    // Stretches the fixed part with zero bytes to at least four, so that the typed text goes
    // behind them. An empty fixed part before a first segment of 4 bytes puts it at offset 4, if
    // another segment follows.
    fixed.resize(std::max(fixed.size(), kViewWordLength));
  }
  return Search_For(*key, fixed, typed);
}

class Producer {
 public:
  explicit Producer(const ListRequest& request) : request_(request) {}

  std::optional<ProducedList> Run(CodeCursor list) {
    for (bool first = true; !list.AtEnd() && list.Peek() != kEndOfList; first = false) {
      const uint8_t kind = list.U8();
      const uint16_t length = list.U16();
      if (kind == kListFromFile) {
        const FileOptions records = Decode_Field_Check(list);
        // Records yield to equal entries unless they are the first part of the definition. A view
        // that cannot be opened also discards what was produced before it.
        if (list.Ok() && !AddRecords(records, !first || request_.uniqueValues)) return std::nullopt;
        continue;
      }
      // The body is taken for unknown kinds too, which keeps the cursor at the start of the next
      // part.
      const CodeCursor body = list.Take(length);
      if (kind == kListHeader) headerComes_ = request_.takesHeader;
      if (kind == kListValue) AddLiteral(body, list);
    }
    return std::move(produced_);
  }

 private:
  void AddLiteral(CodeCursor value, CodeCursor& list) {
    // The members are initialised in this order, and each Take_Part moves the shared cursor: the
    // description has to be taken before the condition.
    ListItem entry{.value = *Trimmed_Text_Of(value),
                   .displayText = Trimmed_Text_Of(Take_Part(list, kListDescription)),
                   .storedValue = Trimmed_Text_Of(Take_Part(list, kListCondition)),
                   .unique = afterRecords_ || request_.uniqueValues};
    produced_.hasStoredValues |= entry.storedValue.has_value();
    // The header is taken whatever the filter says, and the exchange makes the mark count for one
    // literal only.
    if (std::exchange(headerComes_, false)) {
      produced_.header = std::move(entry);
    } else if (entry.value.starts_with(request_.filter.value_or(""))) {
      produced_.entries.push_back(std::move(entry));
    }
  }

  bool AddRecords(const FileOptions& records, bool unique) {
    afterRecords_ = true;
    produced_.hasStoredValues |= records.storedValue.has_value();
    if (request_.skipsRecords) return produced_.skippedRecords = true;
    // Has to live until ReadRecords is done, as the reading goes through the view borrowed here.
    const BorrowedView view(records.file, records.view);
    if (view.IsOpen()) ReadRecords(records, unique);
    return view.IsOpen();
  }

  void ReadRecords(const FileOptions& records, bool unique) {
    const std::string typed = request_.filter.value_or("");
    // Without a usable key the whole view is read and each value compared, which gives the same
    // kind of matches, only slower.
    const auto search = typed.empty() ? std::nullopt : Search_In(records.file, records.view, typed);
    if (search && search->findsNone) return;
    const auto started = std::chrono::steady_clock::now();
    RuntimeError read = search ? Read_By_Key(records.file, records.view, search->key,
                                             ReadMode::KeyAtLeast, search->value)
                               : Read_First(records.file, records.view);
    // A search by key can land beyond the view or the group.
    if (search && !Failed(read) && !Get_Current_Record(records.file, records.view)) return;

    for (; Walk_Goes_On(read); read = Read_Next(records.file, records.view)) {
      const std::string value = Text_Of(records.value);
      if (value.starts_with(search ? search->filter : typed)) {
        produced_.entries.push_back({.value = std::string(Trim_Right(value)),
                                     .displayText = Trimmed_Text_Of(records.description),
                                     .storedValue = Trimmed_Text_Of(records.storedValue),
                                     .unique = unique});
      } else if (search) {
        // In key order the matches stand together, so the first other value ends them. Without a
        // search the loop has to go on to the end of the view.
        return;
      }
      if (search && search->findsOneAtMost) return;
      // Checked after each record, whether it was kept or not. Once shown, the wait cursor stays
      // until the producer is destroyed, so also during later views.
      if (!waiting_ && std::chrono::steady_clock::now() - started >= kPatience) waiting_.emplace();
    }
  }

  const ListRequest& request_;
  ProducedList produced_;
  bool headerComes_ = false;
  bool afterRecords_ = false;
  std::optional<WaitCursor> waiting_;
};

}  // namespace

std::optional<ProducedList> Produce_List(CodeRef definition, const ListRequest& request) {
  return Producer(request).Run(CodeCursor(definition));
}

}  // namespace kiv

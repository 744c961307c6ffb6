/*
 * Builds the SQL text that orders rows by a key and finds them by a key value, which may be
 * partial. The constructor lays the key's segments out as columns, each with its place in the
 * joined value, and the conditions cut their parts from the value by those places. Comparisons
 * over several columns are nested from the last column outwards, so an earlier column decides
 * before a later one. NULL needs its own terms throughout, because no SQL comparison with it is
 * true.
 */
#include "db/sql/sql_key.h"

#include <fmt/format.h>

#include <algorithm>

#include "db/sql/sql_columns.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// Not the backslash, whose meaning depends on the server's mode.
constexpr char kLikeEscape = '!';

// Rows whose column begins with the prefix. Wildcards in the prefix are escaped so that they stand
// for themselves: 50% becomes the pattern 50!%%, of which only the last sign is a wildcard.
std::string Like_Condition(std::string_view column, std::string_view prefix) {
  std::string pattern;
  for (const char character : prefix) {
    if (character == '%' || character == '_' || character == kLikeEscape) pattern += kLikeEscape;
    pattern += character;
  }
  return fmt::format("{} LIKE {} ESCAPE '{}'", column, Sql_Instance().Quote(pattern + '%'),
                     kLikeEscape);
}

// With columns of 4 bytes at 0, 4 and 8, the value "ABCDEF" gives "ABCD", "EF" and an empty part.
// Limiting the start keeps substr from throwing for the last.
std::string_view Part_Of(std::string_view value, const KeyColumn& column) {
  return value.substr(std::min(column.valueOffset, value.size()), column.field.length);
}

bool Is_Partial_Text(const KeyColumn& column, std::string_view part) {
  return part.size() < column.field.length && !Is_Numeric_Type(column.field.type);
}

std::string Text_Of(const KeyColumn& column, std::string_view part) {
  return Is_Partial_Text(column, part) ? std::string(Until_Nul(part))
                                       : Column_Text(column.field, part);
}

std::string Match_Condition(const KeyColumn& column, std::string_view part) {
  // A short text without a zero byte is a prefix still open at its end, so "AB" also matches
  // "ABC". A zero byte ends the text, and then it has to be equal.
  const bool open = Is_Partial_Text(column, part) && Until_Nul(part) == part;
  return open ? Like_Condition(column.name, part)
              : Equal_Condition(column.name, column.field, part);
}

// Walking backwards turns each column's own direction round, so a descending column ascends then.
bool Ascends(const KeyColumn& column, WalkDirection direction) {
  return column.descending == (direction == WalkDirection::Backwards);
}

// NULL is the least value. Going up it is never past an operand, and the comparison already leaves
// it out; going down it comes after every value and must be asked for.
std::string Past(const KeyColumn& column, std::string_view operand, WalkDirection direction) {
  return Ascends(column, direction)
             ? fmt::format("{} > {}", column.name, operand)
             : fmt::format("({0} < {1} OR {0} IS NULL)", column.name, operand);
}

// One more column in front of a comparison, which decides only where this one is equal.
std::string Deciding_First(std::string_view past, std::string_view equal, std::string_view rest) {
  return fmt::format("({} OR ({} AND {}))", past, equal, rest);
}

}  // namespace

std::string Equal_Condition(std::string_view column, const ItemDesc& field,
                            std::string_view bytes) {
  const std::string text = Column_Text(field, bytes);
  const std::optional<std::string> literal = Column_Literal(field, text);
  if (!literal) return "FALSE";
  // An empty text may be stored as NULL or as the empty value itself, which for a number is 0, so
  // both are accepted.
  return text.empty() ? fmt::format("({0} IS NULL OR {0} = {1})", column, *literal)
                      : fmt::format("{} = {}", column, *literal);
}

// A segment that is a group field stands for the columns inside it.
SqlKey::SqlKey(const StorageDef& file, const KeyDef* key) {
  // The columns refer to the fields of the file's first view, not to copies, so the definition
  // must outlive the key.
  if (key == nullptr) return;
  const std::vector<const ItemDesc*> fields = Column_Fields(file.views.front());
  // Where the current segment begins in the joined value, which is not where it lies in the
  // record. If the first segment covers record bytes 10 to 15 and holds fields at 10 and 14, their
  // parts are at 0 and 4, and the next segment starts at 6.
  size_t start = 0;
  for (const KeySegment& segment : key->segments) {
    for (const ItemDesc* field : fields) {
      if (field->offset < segment.offset || field->offset >= segment.offset + segment.length)
        continue;
      const bool isRowNumber = field == fields.front() && file.kind == StorageKind::Sql;
      columns_.push_back({*field, Quote_Name(isRowNumber ? kRowNumberColumn : field->name),
                          start + field->offset - segment.offset, segment.IsDescending()});
    }
    start += segment.length;
  }
  // A key that covers no column cannot tell rows apart, whatever its definition says.
  unique_ = !key->AllowsDuplicates() && !columns_.empty();
}

std::string SqlKey::KeyOrder(WalkDirection direction) const {
  std::vector<std::string> order;
  for (const KeyColumn& column : columns_)
    order.push_back(column.name + (Ascends(column, direction) ? "" : " DESC"));
  return fmt::to_string(fmt::join(order, ", "));
}

std::string SqlKey::Order(WalkDirection direction) const {
  // The row number comes last so that rows with equal keys have a fixed order, the one Beyond
  // continues in. Backwards it is turned round as well: an ascending `Name` gives "`Name` DESC,
  // UniqueNumber DESC".
  return fmt::format("{}{}{}{}", KeyOrder(direction), columns_.empty() ? "" : ", ",
                     kRowNumberColumn, direction == WalkDirection::Forwards ? "" : " DESC");
}

std::string SqlKey::BeginsWith(std::string_view value) const {
  // Columns the value does not reach add nothing, so an empty value matches every row.
  std::string condition = "TRUE";
  for (const KeyColumn& column : columns_) {
    const std::string_view part = Part_Of(value, column);
    if (!part.empty()) condition += " AND " + Match_Condition(column, part);
  }
  return condition;
}

std::string SqlKey::AtOrBeyond(std::string_view value, WalkDirection direction) const {
  // The innermost TRUE admits rows equal in all given columns. For two ascending numbers 1 and 2,
  // forwards, the result is (A > 1 OR (A = 1 AND (B > 2 OR (B = 2 AND TRUE)))).
  std::string condition = "TRUE";
  for (auto column = columns_.rbegin(); column != columns_.rend(); ++column) {
    const std::string_view part = Part_Of(value, *column);
    if (part.empty()) continue;
    const std::optional<std::string> literal =
        Column_Literal(column->field, Text_Of(*column, part));
    if (!literal) return "FALSE";
    condition = Deciding_First(Past(*column, *literal, direction), Match_Condition(*column, part),
                               condition);
  }
  return condition;
}

std::vector<std::string> SqlKey::ExtremeMatches(std::string_view extreme, std::string_view table,
                                                std::string_view value) const {
  std::vector<std::string> matches;
  for (const KeyColumn& column : columns_) {
    // The extreme is sought for each column by itself, not for the key as a whole. If no value
    // begins with the part, min or max gives NULL, and the comparison matches no row.
    matches.push_back(
        fmt::format("{0} = (SELECT {1}({0}) FROM {2} WHERE {3})", column.name, extreme, table,
                    Like_Condition(column.name, Text_Of(column, Part_Of(value, column)))));
  }
  if (matches.empty()) matches.emplace_back("FALSE");
  return matches;
}

std::string SqlKey::LeastMatch(std::string_view table, std::string_view value) const {
  return fmt::to_string(fmt::join(ExtremeMatches("min", table, value), " AND "));
}

std::string SqlKey::GreatestMatch(std::string_view table, std::string_view value) const {
  return fmt::to_string(fmt::join(ExtremeMatches("max", table, value), " OR "));
}

// The origin's values stay on the server: a floating one would not survive the way as text.
std::string SqlKey::Beyond(std::string_view table, uint32_t number, const SqlRow& origin,
                           WalkDirection direction) const {
  // Among rows with the same key the row number decides, and the origin itself is left out.
  std::string condition = fmt::format("{} {} {}", kRowNumberColumn,
                                      direction == WalkDirection::Forwards ? '>' : '<', number);
  for (size_t place = columns_.size(); place-- > 0;) {
    const KeyColumn& column = columns_[place];
    // Only whether the origin's value is NULL is used here. The origin needs a value for every key
    // column, as at() throws otherwise, and its row must still be in the table for the subquery to
    // find it.
    if (origin.at(place)) {
      const std::string value = fmt::format("(SELECT {} FROM {} WHERE {} = {})", column.name, table,
                                            kRowNumberColumn, number);
      condition =
          Deciding_First(Past(column, value, direction), column.name + " = " + value, condition);
    } else {
      // From a NULL, every row with a value lies ahead when the column ascends and none when it
      // descends. Forwards from row 7 with an ascending `Name` this gives (`Name` IS NOT NULL OR
      // (`Name` IS NULL AND UniqueNumber > 7)).
      condition =
          Deciding_First(Ascends(column, direction) ? column.name + " IS NOT NULL" : "FALSE",
                         column.name + " IS NULL", condition);
    }
  }
  return condition;
}

}  // namespace kiv

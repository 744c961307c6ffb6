/*
 * Parses the bytes of a message file once into tables, then answers lookups from them. A caller
 * asks FirstGroup for a number's starting group and passes that to Action; Text goes through the
 * index of offsets instead and cuts one language out of the stored bytes. Truncated input leaves
 * tables short or empty.
 */
#include "qz/interpreter/message_file.h"

#include <utility>

#include "platform/bytes.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

constexpr size_t kMaxRanges = 32;
constexpr size_t kMaxGroups = 128;
constexpr size_t kIndexEntrySize = 8;
constexpr size_t kUnusedWord = 2;
constexpr char kLanguageSeparator = '`';

}  // namespace

MessageFile::MessageFile(std::string bytes) : bytes_(std::move(bytes)) {
  ByteReader header(bytes_);
  header.Skip(kUnusedWord);
  const size_t rangeCount = header.U16();
  const size_t groupCount = header.U16();
  const size_t overrideCount = header.U16();
  const uint32_t tablesOffset = header.U32();
  const uint32_t indexOffset = header.U32();
  if (!header.Ok()) return;

  ByteReader tables(bytes_);
  tables.Seek(tablesOffset);
  const auto readSpans = [&tables](size_t count, size_t held, std::vector<Span>& spans) {
    for (size_t i = 0; i < count; ++i) {
      // Braces fix the order of the three reads from left to right. Entries beyond the held number
      // are still read, so that the next table starts at the right place: of 40 ranges 32 are kept
      // and 8 passed.
      const Span span{tables.U16(), tables.U16(), tables.U16()};
      if (tables.Ok() && i < held) spans.push_back(span);
    }
  };
  readSpans(rangeCount, kMaxRanges, ranges_);
  readSpans(groupCount, kMaxGroups, groups_);
  for (size_t i = 0; i < overrideCount; ++i) {
    const ActionOverride entry{tables.U8(), tables.U8() != 0, tables.Read<ErrorAction>(),
                               tables.Read<ErrorAction>()};
    tables.Skip(kUnusedWord);
    if (tables.Ok()) overrides_.push_back(entry);
  }

  ByteReader index(bytes_);
  for (index.Seek(indexOffset); index.Remaining() >= kIndexEntrySize; index.Skip(kUnusedWord)) {
    const uint32_t offset = index.U32();
    // The first entry for a number wins, as try_emplace leaves an existing one alone.
    textOffsets_.try_emplace(index.U16(), offset);
  }
}

std::optional<size_t> MessageFile::FirstGroup(uint16_t number) const {
  for (const Span& range : ranges_) {
    if (range.Holds(number)) return range.value;
  }
  return std::nullopt;
}

ErrorAction MessageFile::Action(uint16_t number, size_t firstGroup) const {
  // The scan can run on to the last group, with no stop where another range's groups begin, and
  // the first match counts.
  for (size_t i = firstGroup; i < groups_.size(); ++i) {
    if (groups_[i].Holds(number)) return ErrorAction{groups_[i].value};
  }
  return ErrorAction::Message;
}

std::optional<std::string_view> MessageFile::Text(uint16_t number, Language language,
                                                  size_t maxLength) const {
  const auto found = textOffsets_.find(number);
  // Offset 0 is where the file's header lies, so it stands for no text.
  if (found == textOffsets_.end() || found->second == 0 || found->second >= bytes_.size()) {
    return std::nullopt;
  }
  if (language > Language::Portuguese) language = Language::English;
  // The limit covers the texts of the languages together, so a long first text can leave a later
  // one cut or missing.
  const std::string_view texts =
      Until_Nul(std::string_view(bytes_).substr(found->second, maxLength));
  return Get_Token(texts, kLanguageSeparator, static_cast<int>(language));
}

}  // namespace kiv

/*
 * Reads and writes the program header and, from a record of its own, the two lengths that the
 * header's layout leaves out. Decode_Header builds a new ProgramHeader while Decode_Lengths adds
 * to an existing one, so the header is decoded first. Both make a budget from the size of their
 * own record.
 */
#include <algorithm>

#include "qz/program/format/layout.h"
#include "qz/program/format/records.h"
#include "qz/program/program_header.h"

namespace kiv {
namespace {

constexpr uint32_t kMaxAreaSize = 64 << 20;

struct Lengths {
  int16_t line = 0;
  int16_t text = 0;
};

void Describe(Layout& at, Lengths& lengths) {
  at.Number(0, lengths.line);
  at.Number(2, lengths.text);
}

}  // namespace

void Describe(Layout& at, ProgramHeader& header) {
  at.Number(0, header.firstMarker);
  at.Number(1, header.secondMarker);
  at.Number(2, header.kind);
  at.Number(4, header.networkFlags);
  at.Number(6, header.fileCount);
  at.Number(8, header.sourceCount);
  at.Number(10, header.reportCount);
  at.Flag<int16_t>(14, header.hasTriggers);
  at.Number(16, header.variableCount);
  at.Number(18, header.messageVariableCount);
  at.Number(20, header.messageCount);
  at.Number(22, header.eventCount);
  at.Number(24, header.resourceCount);
  at.Number(26, header.groupCount);
  at.Number(32, header.keyedFileCount);
  at.Number(34, header.colourSchemeFile);
  at.Number(40, header.printerFile);
  at.Number(42, header.pageFormatFile);
  at.Number(44, header.printerModelFile);
  at.Number(48, header.areaSizes[0]);
  at.Number(52, header.areaSizes[1]);
  at.Number(56, header.areaSizes[2]);
  at.Number(60, header.startObject);
  at.Number(64, header.integerDigits);
  at.Number(65, header.decimalDigits);
  at.Number(66, header.separator);
  at.Flag<uint8_t>(67, header.singleInstance);
  at.Flag<int16_t>(68, header.resourcePerMessage);
  at.Text(76, header.helpFile);
  // This slot ends the structure at byte 92, and a shorter record fails to decode. Bytes that no
  // field names, such as 70 to 75, are skipped when reading and written as zero.
  at.Text(84, header.aliasFile);
}

std::optional<ProgramHeader> Decode_Header(const Record& record) {
  DecodeBudget budget(record.body->size());
  auto header = Layout::Decode<ProgramHeader>(record, budget);
  // The limit holds for each area by itself, and exactly 64 MiB still passes.
  return header && std::ranges::max(header->areaSizes) <= kMaxAreaSize ? header : std::nullopt;
}

Record Encode_Header(const ProgramHeader& header) { return Layout::Encode(header); }

bool Decode_Lengths(const Record& record, ProgramHeader& header) {
  DecodeBudget budget(record.body->size());
  const auto lengths = Layout::Decode<Lengths>(record, budget);
  if (!lengths) return false;
  // The header is changed only after the whole record has decoded, so a failure leaves it as it
  // was.
  header.lineLength = lengths->line;
  header.textLength = lengths->text;
  return true;
}

Record Encode_Lengths(const ProgramHeader& header) {
  return Layout::Encode(Lengths{header.lineLength, header.textLength});
}

}  // namespace kiv

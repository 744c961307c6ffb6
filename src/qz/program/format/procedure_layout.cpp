#include "qz/program/format/item_layout.h"
#include "qz/program/format/records.h"
#include "qz/program/procedure_def.h"

namespace kiv {
namespace {

// Every call allocates by these two.
constexpr uint32_t kMaxLocalsSize = 4 << 20;
constexpr uint32_t kMaxParameters = 1024;

}  // namespace

void Describe(Layout& at, ProcedureDef& procedure) {
  at.Flag<uint16_t>(6, procedure.suspendsTrace);
  at.Number(8, procedure.parameterCount);
  at.Array<uint16_t>(40, 12, procedure.locals);
  at.Number(20, procedure.localsSize);
  at.Text(24, procedure.name);
  at.Code(32, procedure.code);
}

std::optional<ProcedureDef> Decode_Procedure(const Record& record) {
  DecodeBudget budget(record.body->size());
  auto procedure = Layout::Decode<ProcedureDef>(record, budget);
  if (!procedure || !procedure->code) return std::nullopt;
  if (procedure->localsSize > kMaxLocalsSize || procedure->parameterCount > kMaxParameters)
    return std::nullopt;
  if (!Items_Fit(procedure->locals, procedure->localsSize)) return std::nullopt;
  procedure->record = record.body;
  return procedure;
}

Record Encode_Procedure(const ProcedureDef& procedure) { return Layout::Encode(procedure); }

}  // namespace kiv

// The sums and counts of columns, which a block keeps in variables of the program.

#include <fmt/format.h>

#include <algorithm>

#include "kiv/controls/block/bloque.h"
#include "kiv/grid/vargrd.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/run.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

using namespace block_flags;

// The text has six decimals, so a tiny negative rest such as -0.0000001 would come out as
// "-0.000000". Whatever reads as zero is therefore written again without the sign.
void Set_Column_Number(const CodeRef& target, double sum) {
  std::string text = fmt::format("{:f}", sum);
  if (Text_To_Double(text) == 0) text = fmt::format("{:f}", 0.0);
  CodeCursor code(target);
  Assign_Operand(code, Text_Value(text));
}

}  // namespace

// An entry is a kind, the operand of the target, a byte that tells whether a procedure follows
// and, if so, its length in 16 bits and its code. The target is evaluated only to move the cursor
// past it; when that fails, the next entry cannot be found and the list ends. Tells whether the
// column has a sum.
bool CVentanaControlBloque::SetColumnTotals(int column, const CodeRef& list) {
  bool summed = false;
  CodeCursor code(list);
  while (!code.AtEnd() && !code.Accept(kEndOfTotals)) {
    ColumnTotal total{.column = column, .kind = code.Read<TotalKind>(), .target = code.Here()};
    if (!Eval_Operand_Value(code)) break;
    if (code.U8() != 0) {
      const uint16_t length = code.U16();
      total.procedure = code.Here();
      code.Skip(length);
    }
    if (total.kind == TotalKind::Sum) {
      summed = true;
      Set_Column_Number(total.target, 0);
    }
    if (total.kind == TotalKind::Sum || total.kind == TotalKind::Count) totals_.push_back(total);
  }
  return summed;
}

// The variables follow at once. The procedures wait for the queue, once for any number of changes.
void CVentanaControlBloque::ReportTotals() {
  for (ColumnTotal& total : totals_) {
    const GridRowCache& cache = grid_->Rows().Cache(SegmentOf(total.column));
    const bool isSum = total.kind == TotalKind::Sum;
    const double value = isSum ? cache.Total(total.column) : cache.Count();
    // A value that has not changed is neither stored nor reported.
    if (std::exchange(total.reported, value) == value) continue;
    if (isSum) {
      Set_Column_Number(total.target, value);
    } else {
      CodeCursor code(total.target);
      Store_Operand_Long(code, cache.Count());
    }
    // Stays set until OnTotalChanged handles the message, so three changes before that store three
    // values but post one message.
    if (std::exchange(total.posted, true)) continue;
    Post_Message(Handle(), isSum ? VWM_GRID_TOTAL_CHANGED : VWM_GRID_COUNT_CHANGED, total.column);
  }
}

void CVentanaControlBloque::OnTotalChanged(int column, TotalKind kind) {
  for (ColumnTotal& total : totals_) {
    if (total.column != column || total.kind != kind) continue;
    // Cleared before the procedure runs, so that a change it makes itself is posted again.
    total.posted = false;
    if (!total.procedure || !IsAlive()) continue;
    Trace(LogDetailFlags::Statements, "INICIO-PROCEDIMIENTO {} Columna= {}",
          kind == TotalKind::Sum ? "CAMBIO_TOTAL_COLUMNA" : "CAMBIO_TOTAL_NUMERO_DE_REGISTROS",
          column);
    Run_Code(total.procedure);
  }
  ApplyDefinition(GridBand::Footer);
}

}  // namespace kiv

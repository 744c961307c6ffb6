/*
 * Answers what an effect looks like at the moment and whether it should stop or start again. The
 * look is read from the current step alone, while the two questions that run program code go
 * through Ask_At_Site, which visits the effect's record first.
 */
#include "kiv/effects/effect_entry.h"

#include "db/file_table.h"
#include "db/record_file.h"
#include "db/view_excursion.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/run.h"

namespace kiv {
namespace {

// None when the site's record is gone.
template <typename Question>
std::optional<bool> Ask_At_Site(const EffectSite& site, Question question) {
  // File 0 means the effect has no record, so the question is asked where things stand. Otherwise
  // the excursion lasts until the question is answered.
  if (site.file == 0) return question();
  const ViewExcursion excursion(site.file, site.view);
  if (!excursion.Visit(site.Position())) return std::nullopt;
  return question();
}

}  // namespace

RecordPosition EffectSite::Position() const {
  const RecordFile* records = Get_File(file);
  return {records ? records->Kind() : StorageKind{}, static_cast<uint32_t>(row)};
}

void EfectoStep::ResolveColours(CodeCursor& list) {
  // The list has a fourth colour, which is read and dropped.
  Colour unused = kColourUndefined;
  Resolve_Colour_List(
      list, {{.colour = &text}, {.colour = &back}, {.colour = &frame}, {.colour = &unused}});
}

EffectColours EfectoEntry::Colours() const {
  const EfectoStep& step = Step();
  return {.ended = ended,
          .restoresAtEnd = true,
          .swap = (step.toggle & EfectoStep::kSwapped) != 0,
          .given = (step.toggle & EfectoStep::kColoured) != 0,
          .text = step.text,
          .back = step.back,
          .frame = step.frame};
}

CachedImage EfectoEntry::CurrentImage() const {
  const EfectoStep& step = Step();
  return step.shownImage && !ended ? step.images[*step.shownImage] : nullptr;
}

bool EfectoEntry::StopConditionHolds() const {
  // If the record is gone the condition counts as met; without a condition it never is.
  return stopCondition &&
         Ask_At_Site(site, [this] { return Eval_Expr_Int(stopCondition) != 0; }).value_or(true);
}

bool EfectoEntry::ValueExpressionRetries() const {
  auto retries = [this] { return Run_Code(valueExpression) == ControlCode::Retry; };
  // Here a missing record means no retry, so such an effect is not started again.
  return valueExpression && Ask_At_Site(site, retries).value_or(false);
}

}  // namespace kiv

// From compiled code to effects: the statement EFECTO, and the effects of an item's definition.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "db/view_excursion.h"
#include "kiv/effects/effect_codes.h"
#include "kiv/effects/effects.h"
#include "kiv/effects/engine.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/persistents.h"
#include "qz/values/dates.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

using Kind = EfectoStep::Kind;

constexpr EffectTime kUsualInterval = std::chrono::seconds(5);
constexpr double kLongestSeconds = 1e9;

EffectTime From_Seconds(double seconds) {
  if (!(seconds > 0)) return {};
  return std::chrono::round<EffectTime>(
      std::chrono::duration<double>(std::min(seconds, kLongestSeconds)));
}

void Read_Colours(EfectoStep& step, CodeCursor& list) {
  step.toggle = step.initialToggle |= EfectoStep::kColoured;
  step.colourList = list.Here();
  step.ResolveColours(list);
}

// --- The statement

// None when there is no such record.
std::optional<EffectSite> Read_Record_Site(Statement& statement) {
  const OperandRef view = Statement(statement).CodeReference();
  const ViewExcursion excursion(view.file, view.space);
  RecordPosition position;
  if (Failed(Position_And_Reread(statement)) ||
      Failed(Get_Position(view.file, view.space, position))) {
    return std::nullopt;
  }
  return EffectSite{
      .row = static_cast<int32_t>(position.number), .file = view.file, .view = view.space};
}

EfectoTarget Target_Labelled(int32_t label) {
  const DisplayBindingPtr binding = Find_Display_Binding(label, BindingSort::Part);
  return binding ? EfectoTarget{label, binding->window, binding->part} : EfectoTarget{label};
}

// Passes the condition, which has no length, by evaluating it.
bool Read_Stop_Condition(Statement& statement, EfectoEntry& entry) {
  entry.stopCondition = statement.Here();
  std::optional<ViewExcursion> excursion;
  if (const EffectSite& site = entry.site; site.file != 0) {
    excursion.emplace(site.file, site.view).Visit(site.Position());
  }
  return statement.Short() != 0;
}

void End_Replaced_Effects(const EfectoEntry& entry, EffectReplacement replacement) {
  if (entry.targets.empty() || replacement > EffectReplacement::All) return;
  for (const EfectoEntryPtr& other : Running_Effects().OfLabel(entry.targets.back().label)) {
    const bool sameRecord = other->site.file == entry.site.file &&
                            other->site.view == entry.site.view &&
                            other->site.row == entry.site.row;
    if (sameRecord || replacement == EffectReplacement::All) Request_Effect_End(*other);
  }
}

// False when the effect is over before it begins.
bool Read_Statement_Codes(Statement& statement, EfectoEntry& entry) {
  EfectoStep step;
  while (true) {
    switch (EffectCode{statement.CodeByte()}) {
      case EffectCode::Blink:
        step.kind = Kind::Blink;
        step.interval = kBlinkInterval;
        break;
      case EffectCode::Colours:
        step.kind = Kind::Colours;
        Read_Colours(step, statement);
        break;
      case EffectCode::End: step.kind = Kind::End; break;
      case EffectCode::Interval: step.interval = From_Seconds(statement.Real()); break;
      case EffectCode::Duration:
        step.duration = From_Seconds(statement.Real());
        if (step.LastsOneChange()) step.toggle = step.initialToggle ^= EfectoStep::kSwapped;
        break;
      case EffectCode::StepComplete: entry.steps.push_back(std::exchange(step, {})); break;
      case EffectCode::Repeat: entry.repeats = true; break;
      case EffectCode::Target:
        entry.targets.push_back(Target_Labelled(statement.CodeWord()));
        break;
      case EffectCode::AtEnd:
        entry.valueExpression = statement.Take(statement.CodeWord()).Here();
        break;
      case EffectCode::Until:
        if (Read_Stop_Condition(statement, entry)) return false;
        break;
      case EffectCode::Register:
        if (entry.steps.empty() || step.kind != Kind::Plain) entry.steps.push_back(std::move(step));
        return true;
    }
  }
}

// --- An item's effects

struct Clause {
  EffectClause code;
  CodeCursor operands;
};

std::optional<Clause> Next_Clause(CodeCursor& list) {
  if (list.AtEnd() || list.Peek() == kEndOfOperands) return std::nullopt;
  const auto code = list.Read<EffectClause>();
  const bool bare =
      code == EffectClause::Mark || code == EffectClause::OnlyAgain || code == EffectClause::Blink;
  const CodeCursor operands = list.Take(bare ? 0 : list.U16());
  return list.Ok() ? std::optional(Clause{code, operands}) : std::nullopt;
}

int64_t Local_Seconds(std::tm day, int secondOfDay) {
  day.tm_hour = static_cast<int>(secondOfDay / kSecondsPerHour);
  day.tm_min = static_cast<int>(secondOfDay / kSecondsPerMinute % kMinutesPerHour);
  day.tm_sec = static_cast<int>(secondOfDay % kSecondsPerMinute);
  day.tm_isdst = -1;
  return std::mktime(&day);
}

int64_t Today_At(int secondOfDay) {
  return Local_Seconds(Local_Time_Parts(Clock_Time_Seconds()), secondOfDay);
}

// An empty date or time is no bound.
EffectBound Read_Date(CodeCursor& operands) {
  std::tm day{};
  const bool valid = Date_To_Tm(Require(Eval_Operand_Text(operands)), day);
  return valid ? EffectBound{Local_Seconds(day, 0)} : EffectBound{};
}

EffectBound Read_Time(CodeCursor& operands) {
  const std::optional<int32_t> second = Time_To_Seconds(Require(Eval_Operand_Text(operands)));
  return second ? EffectBound{Today_At(*second), true} : EffectBound{};
}

std::vector<CachedImage> Read_Images(CodeCursor& names) {
  std::vector<CachedImage> images;
  while (!names.AtEnd() && names.Peek() != kEndOfOperands && names.Peek() != kEndOfList) {
    const std::string name = Require(Eval_Operand_Text(names));
    if (CachedImage image = Image_Cache_File(name, name); image->HasImage())
      images.push_back(image);
  }
  return images;
}

// False when the clause calls the effect off.
bool Read_Clause(Clause& clause, EfectoEntry& entry, EffectStart start) {
  EfectoStep& step = entry.Step();
  CodeCursor& operands = clause.operands;
  switch (clause.code) {
    case EffectClause::Interval:
      step.interval = From_Seconds(Require(Eval_Operand_Double(operands)));
      break;
    case EffectClause::Duration:
      step.duration = From_Seconds(Require(Eval_Operand_Double(operands)));
      break;
    case EffectClause::Images: step.images = Read_Images(operands); return !step.images.empty();
    case EffectClause::StartDate:
      step.start = Read_Date(operands);
      return step.start.seconds <= Today_At(0);
    case EffectClause::EndDate:
      step.end = Read_Date(operands);
      return step.end == EffectBound{} || step.end.seconds >= Today_At(0);
    case EffectClause::StartTime: step.start = Read_Time(operands); break;
    case EffectClause::EndTime:
      step.end = Read_Time(operands);
      return step.end == EffectBound{} || step.end.seconds >= Clock_Time_Seconds();
    case EffectClause::SavedValues:
      entry.persistentList = operands.Here();
      entry.persistentValues = Persistents_To_Buffer(entry.persistentList);
      break;
    case EffectClause::Colours:
      step.colourMode = EfectoStep::ColourMode::List;
      Read_Colours(step, operands);
      break;
    case EffectClause::Blink:
      step.colourMode = EfectoStep::ColourMode::Blink;
      step.interval = kBlinkInterval;
      break;
    case EffectClause::Condition: return Eval_Efecto_Condition(operands.Here());
    case EffectClause::OnlyAgain: return start == EffectStart::Again;
    case EffectClause::AtEnd: entry.valueExpression = operands.Here(); break;
    case EffectClause::Until:
      entry.stopCondition = operands.Here();
      return !entry.StopConditionHolds();
    case EffectClause::Mark: break;
  }
  return true;
}

std::optional<EfectoEntry> Read_Item_Effects(const CodeRef& effects, const EffectSite& site,
                                             EffectStart start) {
  EfectoEntry entry{.steps = {{.kind = Kind::Timed, .interval = kUsualInterval}}, .site = site};
  try {
    CodeCursor list(effects);
    while (std::optional<Clause> clause = Next_Clause(list)) {
      if (!Read_Clause(*clause, entry, start)) return std::nullopt;
    }
  } catch (const StatementFailure& failure) {
    Raise_Runtime_Error(failure.error);
    return std::nullopt;
  }
  return entry;
}

EffectScheduling Update_Running(EfectoStep& running, EfectoStep& wanted) {
  if (running.start == wanted.start && running.end == wanted.end && wanted.images.empty()) {
    return EffectScheduling::NothingToDo;
  }
  running.start = wanted.start;
  running.end = wanted.end;
  if (!wanted.images.empty() && wanted.images != running.images) {
    running.images = std::move(wanted.images);
    running.shownImage.reset();
  }
  return EffectScheduling::Scheduled;
}

}  // namespace

StatementResult Efecto_Statement(Statement& statement) {
  const EffectReplacement replacement{statement.CodeByte()};
  EfectoEntry entry;
  if (statement.CodeFlag()) {
    const std::optional<EffectSite> site = Read_Record_Site(statement);
    if (!site) return kGoOn;
    entry.site = *site;
  }
  if (!Read_Statement_Codes(statement, entry)) return kGoOn;
  End_Replaced_Effects(entry, replacement);
  Register_Effect(std::move(entry));
  return kGoOn;
}

CodeRef Find_Efecto_Attribute(const CodeRef& effects) {
  CodeCursor list(effects);
  while (const std::optional<Clause> clause = Next_Clause(list)) {
    if (clause->code == EffectClause::Condition) return clause->operands.Here();
  }
  return {};
}

bool Eval_Efecto_Condition(const CodeRef& condition) {
  return !condition || Eval_Expr_Int(condition) != 0;
}

EffectScheduling Efecto_Schedule(const CodeRef& effects, const EffectSite& site,
                                 EffectStart start) {
  if (!effects) return EffectScheduling::NothingToDo;
  std::optional<EfectoEntry> entry = Read_Item_Effects(effects, site, start);
  if (!entry || !Is_Alive(site.window)) return EffectScheduling::NothingToDo;

  for (const EfectoEntryPtr& running : Running_Effects().OfRow(site.window, site.row)) {
    if (running->site.segment == site.segment && running->site.file == site.file) {
      return Update_Running(running->Step(), entry->Step());
    }
  }
  Register_Effect(std::move(*entry));
  return EffectScheduling::Scheduled;
}

}  // namespace kiv

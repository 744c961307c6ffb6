/*
 * Gathers the operands of a call into one solver request, runs it and returns the error number as
 * the call's result. The first operand is the command; the rest are read in pairs, a name and a
 * text. The text holds a value and then optional rules, so that "v|r1|r2" is the value "v" with
 * two rules.
 */
#include "solver/solver_builtin.h"

#include "qz/base/text.h"
#include "qz/interpreter/builtin_call.h"
#include "solver/solver.h"

namespace kiv {
namespace {

// `rules` has a '|' before each.
std::vector<QSolverRule> Parse_Rules(std::string_view rules) {
  std::vector<QSolverRule> parsed;
  while (!rules.empty() && parsed.size() < QSolverAttribute::kMaxRules) {
    // With "|a|b" the text is "a"; dropping its size plus one for the bar leaves "|b", again led
    // by a bar.
    const std::string_view text = Copy_Until_Char(rules.substr(1), '|');
    rules.remove_prefix(text.size() + 1);
    QSolverRule rule = QSolver_Parse_Rule(text);
    // A skipped rule takes none of the kMaxRules places.
    if (rule.comparison.empty() || rule.result.empty()) continue;
    Trace_Details({LogItem::Bracketed("~cmp val :"), LogItem::Raw(rule.comparison),
                   LogItem::Bracketed("~res val :"), LogItem::Raw(rule.result)});
    parsed.push_back(std::move(rule));
  }
  return parsed;
}

QSolverAttribute Parse_Attribute(std::string_view name, std::string_view text) {
  const std::string_view value = Copy_Until_Char(text, '|');
  QSolverAttribute attribute{std::string(name.substr(0, QSolverAttribute::kMaxTextLength)),
                             std::string(value.substr(0, QSolverAttribute::kMaxTextLength))};
  Trace_Details({LogItem::Bracketed("~Atribute :"), LogItem::Raw(attribute.name),
                 LogItem::Bracketed("Value :"), LogItem::Raw(attribute.value)});
  // The rules start after the uncut value, even where the stored copy was shortened.
  attribute.rules = Parse_Rules(text.substr(value.size()));
  return attribute;
}

}  // namespace

StatementResult Builtin_QSOLVER(Statement& call) {
  QSolverRequest request{.command = call.Display().substr(0, QSolverRequest::kMaxCommandLength)};
  while (call.HasOperand()) {
    std::string name = call.Display();
    const std::string value = call.Display();
    // "x=" becomes "x", but "x==" stays whole. A bare "=" ends up empty, so its pair is skipped.
    if (name.ends_with('=') && name.find('=') == name.size() - 1) name.pop_back();
    if (name.empty() || value.empty()) continue;
    // Sending only some of them could change what an order means.
    if (request.attributes.size() == QSolverRequest::kMaxAttributes)
      Require(RuntimeError::SubscriptOutOfBounds);
    request.attributes.push_back(Parse_Attribute(name, value));
  }
  const RuntimeError result = QSolver_Command(request);
  Trace_Details({LogItem::Bracketed("~Comando:"), LogItem::Raw(request.command)});
  return call.ReturnWord(Error_Number(result));
}

}  // namespace kiv

// The entry points of the order-matching solver. This run-time carries no matching engine: the
// solver is never active, and every command is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/base/runtime_error.h"

namespace kiv {

struct QSolverRule {
  static constexpr size_t kMaxTextLength = 30;

  std::string comparison;
  std::string result;
};

struct QSolverAttribute {
  static constexpr size_t kMaxTextLength = 60;
  static constexpr size_t kMaxRules = 10;

  std::string name;
  std::string value;
  std::vector<QSolverRule> rules;
};

struct QSolverRequest {
  static constexpr size_t kMaxCommandLength = 60;
  static constexpr size_t kMaxAttributes = 50;

  std::string command;
  std::vector<QSolverAttribute> attributes;
};

// Registers "QSOLVER" and joins the shut-down sequence.
void Install_Solver();

// Writes one error line and answers that the module is missing.
RuntimeError QSolver_Command(const QSolverRequest& request);

// Both texts come out empty, which makes the caller skip the rule.
inline QSolverRule QSolver_Parse_Rule(std::string_view /*rule*/) { return {}; }

// These concern an active solver only.
inline void QSolver_Process_Option(std::string_view /*command*/) {}
inline void Solver_Signal(uint32_t /*value*/, std::string_view /*objectName*/) {}
inline void Solver_On_Record_Change(uint16_t /*file*/, int /*operation*/) {}

}  // namespace kiv

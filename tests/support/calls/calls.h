// Tables of calls, made in order by one run of a built program.
//
//   ProgramBuilder program;
//   const Expr rest = program.Variable(Text("resto", 20));
//   test::Expect_Calls(program, {
//       {Builtin(Fn::Mayuscula, {"año"}), "AÑO"},
//       Given(rest, "uno dos"),
//       {{Builtin(Fn::SiguienteParametro, {rest}), rest}, "uno|dos"},
//       {Builtin(Fn::Hora, {7}), Raises(3084)},
//   });
//
// Each row is a procedure of its own, so an error ends only that row. Its outcome is what it prints
// and the errors it raises, in order, joined by '|'.
#pragma once

#include <string>
#include <vector>

#include "support/programs/run.h"

namespace kiv::builder {

struct Row {
  // The last two arguments let a failure name the row's line.
  Row(const Expr& value, std::string outcome, const char* file = __builtin_FILE(),
      int line = __builtin_LINE());
  Row(std::initializer_list<Expr> values, std::string outcome, const char* file = __builtin_FILE(),
      int line = __builtin_LINE());
  Row(Body statements, std::string outcome, const char* file = __builtin_FILE(),
      int line = __builtin_LINE());

  Body body;
  std::string expected;
  const char* sourceFile;
  int sourceLine;
};

using Rows = std::vector<Row>;

// A row that only assigns.
Row Given(const Expr& target, const Expr& value, const char* file = __builtin_FILE(),
          int line = __builtin_LINE());

// The value in a text that keeps its leading blanks, as an ordinary one does not.
inline Expr With_Blanks(const Expr& value) {
  return value.As(Text("", kAnyText.length).DisplayFlags(kDisplayKeepBlanks));
}

// The outcome of a run-time error: "error 3084".
std::string Raises(int number);

}  // namespace kiv::builder

namespace kiv::test {

RunResult Expect_Calls(Installation& installation, builder::ProgramBuilder& program,
                       const builder::Rows& rows, const RunOptions& options = {});
RunResult Expect_Calls(builder::ProgramBuilder& program, const builder::Rows& rows,
                       const RunOptions& options = {});
// For rows that need no variable or file.
RunResult Expect_Calls(const builder::Rows& rows, const RunOptions& options = {});

}  // namespace kiv::test

#include "support/calls/calls.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "support/locations.h"

namespace kiv::builder {

Row::Row(Body statements, std::string outcome, const char* file, int line)
    : body(std::move(statements)),
      expected(std::move(outcome)),
      sourceFile(file),
      sourceLine(line) {}

Row::Row(const Expr& value, std::string outcome, const char* file, int line)
    : Row(Body([value](Code& code) { code.Print(value); }), std::move(outcome), file, line) {}

Row::Row(std::initializer_list<Expr> values, std::string outcome, const char* file, int line)
    : Row(Body([all = Exprs(values)](Code& code) {
            for (const Expr& value : all) code.Print(value);
          }),
          std::move(outcome), file, line) {}

Row Given(const Expr& target, const Expr& value, const char* file, int line) {
  return {Body([=](Code& code) { code.Set(target, value); }), "", file, line};
}

std::string Raises(int number) { return fmt::format("error {}", number); }

}  // namespace kiv::builder

namespace kiv::test {
namespace {

constexpr std::string_view kRowMark = "<next row>";
constexpr std::string_view kPrintedMark = "QZN: ";
constexpr std::string_view kErrorMark = "] [ V=]";
constexpr std::string_view kEndedByError = " [Error:";
constexpr size_t kFirstTextColumn = 3;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::istringstream stream(text);
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

// The log has an error's text, not its number: this finds the longest text that the line holds.
std::string Error_Outcome(const std::string& line) {
  std::string outcome = line;
  size_t longest = 0;
  for (const std::string& row :
       Split(Read_File(Source_Directory() / "resources/errors.tsv"), '\n')) {
    const std::vector<std::string> columns = Split(row, '\t');
    for (size_t column = kFirstTextColumn; column < columns.size(); ++column) {
      std::string text = columns[column].substr(0, columns[column].find('%'));
      std::erase(text, '~');
      if (text.size() <= longest || line.find(text) == std::string::npos) continue;
      longest = text.size();
      outcome = "error " + columns.front();
    }
  }
  return outcome;
}

std::vector<std::vector<std::string>> Outcomes_By_Row(const std::string& log) {
  std::vector<std::vector<std::string>> rows;
  for (std::string line : Split(log, '\n')) {
    if (line.ends_with('\r')) line.pop_back();
    const size_t printed = line.find(kPrintedMark);
    if (printed != std::string::npos && line.ends_with(kRowMark)) {
      rows.emplace_back();
    } else if (rows.empty()) {
      continue;
    } else if (printed != std::string::npos) {
      rows.back().push_back(line.substr(printed + kPrintedMark.size()));
    } else if (line.find(kErrorMark) != std::string::npos) {
      rows.back().push_back(Error_Outcome(line));
    }
  }
  return rows;
}

}  // namespace

RunResult Expect_Calls(Installation& installation, builder::ProgramBuilder& program,
                       const builder::Rows& rows, const RunOptions& options) {
  for (const builder::Row& row : rows) {
    program.Start([&](builder::Code& code) {
      code.Print(kRowMark);
      row.body(code);
    });
  }
  RunResult result = installation.Run(program, options);
  // A run that met an error which ended a procedure does not end as a success.
  const bool endedByErrors = result.log.find(kEndedByError) != std::string::npos;
  EXPECT_EQ(result.exitCode, endedByErrors ? 1 : 0) << result.errors;

  const auto outcomes = Outcomes_By_Row(result.log);
  EXPECT_EQ(outcomes.size(), rows.size()) << "the program stopped early:\n" << result.log;
  for (size_t i = 0; i < std::min(rows.size(), outcomes.size()); ++i) {
    const std::string outcome = fmt::format("{}", fmt::join(outcomes[i], "|"));
    if (outcome == rows[i].expected) continue;
    ADD_FAILURE_AT(rows[i].sourceFile, rows[i].sourceLine)
        << "gives \"" << outcome << "\", not \"" << rows[i].expected << '"';
  }
  return result;
}

RunResult Expect_Calls(builder::ProgramBuilder& program, const builder::Rows& rows,
                       const RunOptions& options) {
  Installation installation;
  return Expect_Calls(installation, program, rows, options);
}

RunResult Expect_Calls(const builder::Rows& rows, const RunOptions& options) {
  builder::ProgramBuilder program;
  return Expect_Calls(program, rows, options);
}

}  // namespace kiv::test

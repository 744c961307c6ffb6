#include "solver/solver.h"

#include <gmock/gmock.h>

#include <sstream>

#include "qz/base/trace_log.h"
#include "solver/output_lines.h"
#include "solver/term_table.h"
#include "support/scratch.h"

namespace kiv {
namespace {

TEST(Solver, RefusesEveryCommandAloud) {
  Set_Error_Logging(ErrorLogging::Running);
  EXPECT_EQ(QSolver_Command({"insert", {}}), RuntimeError::LibraryFunctionNotFound);
  EXPECT_THAT(test::Read_File("qz.log"), testing::HasSubstr("QSOLVER is not available: insert"));
}

TEST(Solver, TermFactorsLieInTheirSlots) {
  const TermTable table = Make_Term_Table();
  EXPECT_THAT(table[5][1].factors, testing::ElementsAre(0, 1, 1, 0.5, 1, 0, 0));
  EXPECT_THAT(table[4][1].factors, testing::Each(0));
}

TEST(Solver, OutputReachesTheCallbackLineByLine) {
  std::ostringstream stream;
  std::vector<std::string> lines;
  {
    const kiv_streambuf buffer(stream);
    stream << "perdida" << std::endl;
    Set_Solver_Line_Callback([&](std::string_view line) { lines.emplace_back(line); });
    stream << "\r\nuno\r" << std::endl;
    stream << std::string(kiv_streambuf::kCapacity + 1, 'x') << "dos" << std::endl;
    Set_Solver_Line_Callback({});
  }
  stream << "devuelto";
  EXPECT_THAT(lines, testing::ElementsAre("uno", "dos"));
  EXPECT_EQ(stream.str(), "devuelto");
}

}  // namespace
}  // namespace kiv

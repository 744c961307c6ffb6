// The queue's record table is enough for a peer that shares no code with the run-time: a Python
// producer drives the bridge, and a Python bridge reads what a program writes.
#include <gmock/gmock.h>

#include "support/locations.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;

// Three blocks: values, then a format and a formula, then the sheet's name and the end.
constexpr std::string_view kThreeBlocks = R"([
  [[20, 1, 1, "A1", "Bono", 0, 0], [20, 1, 2, "B1", "1234.5", 0, 0]],
  [[22, 1, 2, "B1", "#,##0.00", 4, 0], [21, 2, 2, "B2", "=B1*2", 0, 0]],
  [[30, 0, 0, "", "Precios", 0, 0], [25, 0, 0, "", "", 0, 0]]
])";

TEST(IndependentQueue, APythonProducerDrivesTheExcelBridge) {
  const std::string answers = test::Run_Bridge_On_Independent_Queue(
      kThreeBlocks, {.program = test::System_Directory() / "qzexcel",
                     .environment = {"QZ_EXCEL_HIDDEN=1", "QZ_EXCEL_SAVE_FILE=book.xls",
                                     "QZ_LANGUAGE=1", "LC_ALL=C"}});
  EXPECT_THAT(answers, HasSubstr(R"("exit": 0)"));
  EXPECT_THAT(answers, HasSubstr(R"("progress": [-1, -1, -1])")) << "every block is done";
  EXPECT_THAT(test::Read_Workbook("book.xlsx"),
              IsSupersetOf(test::SheetFacts{{"sheets", "Precios"},
                                            {"A1", "s Bono"},
                                            {"B1", "n 1234.5"},
                                            {"format B1", "#,##0.00"},
                                            {"B2", "f =B1*2"}}));
}

TEST(IndependentQueue, APythonBridgeReadsWhatAProgramWrites) {
  test::Installation installation;
  const fs::path read = test::Install_Independent_Bridge(installation.Directory());
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Do(Builtin(Fn::XlInicio, {"Ventas"}));
    Put_Cell(code, 2, 3, "año €");
    Format_Cells(code, "BP(#,##0.00)");
    Put_Formula(code, 3, 3, "SUM(C1:C#F())");
    code.Do(Builtin(Fn::XlFin));
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.errors, "");
  // [code, row, column, address, text, item, value]; the first two switch the user's input off and
  // on around the export.
  EXPECT_EQ(test::Read_File(read),
            R"j([[26, 0, 0, "", "", 0, 0], [20, 2, 3, "C2", "año €", 0, 0], )j"
            R"j([22, 2, 3, "C2", "", 1, 0], [22, 2, 3, "C2", "#,##0.00", 4, 0], )j"
            R"j([21, 3, 3, "C3", "=SUM(C1:C2)", 0, 0], [26, 0, 0, "", "", 0, 1], )j"
            R"j([25, 0, 0, "", "", 0, 0]])j");
}

}  // namespace
}  // namespace kiv::builder

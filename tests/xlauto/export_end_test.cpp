// What the trace says of an export that does not come to its end.
#include <gmock/gmock.h>

#include "rz/export_queue/format/queue_record.h"
#include "support/children.h"
#include "support/locations.h"
#include "support/workbooks/workbooks.h"

namespace kiv::xlauto {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kFlushed = "Concluyendo asignaci";

std::string Trace_Of_Export(bool ends) {
  test::HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "A1", "arrived");
  if (ends) {
    block.Add(XL_CMD_END);
  } else {
    block.AddMalformed();
  }
  const Command bridge{.program = test::System_Directory() / "qzexcel",
                       .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=1", "QZ_EXCEL_HIDDEN=1",
                                       "QZ_LOG_EXCEL=1", "LC_ALL=C"}};
  EXPECT_EQ(test::Run_Command(bridge).exitCode, 0);
  const std::string trace = test::Read_File("qzexcel.log");
  fs::remove("qzexcel.log");
  return trace;
}

// Only the end of an export writes what was kept back; one that gives up gives the workbook to
// the user as it stands.
TEST(ExcelBridgeEnd, OnlyAnExportThatEndsIsConcluded) {
  EXPECT_THAT(Trace_Of_Export(true), AllOf(HasSubstr("\"arrived\""), HasSubstr(kFlushed)));
  EXPECT_THAT(Trace_Of_Export(false), AllOf(HasSubstr("\"arrived\""), Not(HasSubstr(kFlushed))));
}

}  // namespace
}  // namespace kiv::xlauto

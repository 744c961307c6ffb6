// Exports into a real, headless LibreOffice.
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "rz/export_queue/format/queue_record.h"
#include "support/locations.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using test::HandMadeBlock;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

constexpr std::chrono::seconds kSuitePatience{150};

// The suite's private profile goes into the folder "temporary".
Command Bridge(const std::string& program) {
  // An existing folder is no error here, so a test may call Bridge more than once.
  fs::create_directory("temporary");
  // The file name holds a blank and a '#', characters that need escaping in a URL. It asks for
  // .xls, but the tests look for .ods.
  return {
      .program = test::System_Directory() / program,
      .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=2", "QZ_EXCEL_HIDDEN=1", "QZ_LOG_EXCEL=1",
                      "QZ_EXCEL_SAVE_FILE=b c#1.xls", "QZ_EXCEL_VERSION=0", "LC_ALL=C.UTF-8",
                      "XL_SHEET=T 2023;T 2024", "TMPDIR=" + fs::absolute("temporary").string()}};
}

// The argument is padded to the fixed size of a queue record; the item and the value travel as the
// record's two integers.
void Add_Format(HandMadeBlock& block, XlCommand code, std::string_view address, XlItem item,
                int value = 0, std::string_view argument = "") {
  block.Add(code, address, ByteWriter().PaddedText(argument, kXlItemSize).Take(),
            static_cast<int>(item), value);
}

// The kernel lists a child under the thread that started it, so every thread is read. The first
// number found is returned, and stoi throws if there is none.
pid_t Child_Of(pid_t parent) {
  std::string children;
  for (const auto& thread : fs::directory_iterator(fmt::format("/proc/{}/task", parent))) {
    children += test::Read_File(thread.path() / "children");
  }
  return std::stoi(children);
}

// Both blocks are filled completely before the bridge starts, and the first leads to the second.
// The finished workbook is then read back through a conversion to xlsx.
TEST(CalcBridge, TakesOverWhereThereIsNoExcel) {
  HandMadeBlock first("FIRST"), second("SECOND");
  first.Add(XL_CMD_VALUE, "A1", "-1,234.50");
  first.Add(XL_CMD_VALUE, "B1", "0");
  first.Add(XL_CMD_VALUE, "C1", "año €"_ansi);
  first.Add(XL_CMD_FORMULA, "A2", "+SUM(A1,B1)");
  // The text format comes before the value here, so B2 stays text, whereas the same value in C2,
  // without a format, becomes a formula.
  Add_Format(first, XL_CMD_CELL_FORMAT, "B2", XlItem::NumberFormat, 0, "@");
  first.Add(XL_CMD_VALUE, "B2", "=DATE(2024,1,31)");
  first.Add(XL_CMD_VALUE, "C2", "=DATE(2024,1,31)");
  // Formatted as text only after the value came, by the cell and by the column.
  first.Add(XL_CMD_VALUE, "C3", "=TIME(1,2,3)");
  Add_Format(first, XL_CMD_CELL_FORMAT, "C3", XlItem::NumberFormat, 0, "@");
  first.Add(XL_CMD_VALUE, "D1", "=DATE(2024,1,31)");
  Add_Format(first, XL_CMD_COLUMN_FORMAT, "D", XlItem::NumberFormat, 0, "@");
  // This record has to fail alone: its status becomes 1 while the export goes on to the end.
  const size_t badAddress = first.Add(XL_CMD_VALUE, "?", "x");
  first.Add(XL_CMD_NEXT_MAP, "", "SECOND");
  const size_t probe = second.Add(XL_CMD_PROBE, "", "", 77);
  Add_Format(second, XL_CMD_CELL_FORMAT, "B1:C1", XlItem::Bold);
  Add_Format(second, XL_CMD_CELL_FORMAT, "C1", XlItem::FontName, 0, "Courier New");
  Add_Format(second, XL_CMD_CELL_FORMAT, "C1", XlItem::FontSize, 14);
  Add_Format(second, XL_CMD_CELL_FORMAT, "C1", XlItem::AlignTop);
  // Red is in the lowest byte: 0xFF is pure red, read back as FF0000, and 0xFF8000 is read back as
  // 0080FF.
  Add_Format(second, XL_CMD_CELL_FORMAT, "C1", XlItem::Colours, 0,
             ByteWriter().I32(0xFF).I32(0xFF8000).Take());
  // Column formats sent after the cell formats of C1 add to them: C1 ends up aligned right and
  // still in its own font.
  Add_Format(second, XL_CMD_COLUMN_FORMAT, "C", XlItem::AlignRight);
  Add_Format(second, XL_CMD_COLUMN_FORMAT, "C", XlItem::ColumnWidth, 40);
  Add_Format(second, XL_CMD_ROW_FORMAT, "2", XlItem::Italic);
  Add_Format(second, XL_CMD_ROW_FORMAT, "2", XlItem::RowHeight, 20);
  Add_Format(second, XL_CMD_CELL_FORMAT, "A4:B5", XlItem::Merge);
  second.Add(XL_CMD_SHEET_NAME, "", "Totales");
  second.Add(XL_CMD_END);

  // Started under the Excel program's name, the export must still be done by the suite. Of the
  // argument "a;b,c", the log shows the part after the semicolon as the command line.
  Command command = Bridge("qzexcel");
  command.arguments = {"a;b,c"};
  const test::Outcome outcome = test::Run_Command(command, kSuitePatience);
  ASSERT_TRUE(fs::exists("b c#1.ods")) << outcome.errors;
  // What the suite says while it starts is for the bridge's log, not for the user's terminal.
  EXPECT_THAT(outcome.output + outcome.errors, Not(HasSubstr("javaldx")));
  // Both blocks end with progress -1, the bad address has status 1 and the probe has status 0.
  EXPECT_THAT((std::array{first.Progress(), second.Progress(), first.Status(badAddress),
                          second.Status(probe)}),
              testing::ElementsAre(-1, -1, 1, 0));
  EXPECT_THAT(test::Read_File("qzexcel.log"),
              AllOf(HasSubstr("Starting calc cmd line: b,c\n"),
                    HasSubstr("Chaned mapping: SECOND\n"), EndsWith("Finished\n")));
  // The suite's profile must be removed again once the export is over.
  EXPECT_TRUE(fs::is_empty("temporary"));

  fs::rename("b c#1.ods", "book.ods");
  test::SheetFacts sheet = test::Read_Workbook(test::Convert_Workbook("book.ods", "xlsx"));
  // "T 2023" and "T 2024" both become "T ____", so the second gets "_2"; the first is then renamed
  // Totales. Sheet1 stays last.
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"sheets", "Totales;T _____2;Sheet1"},
                                                   {"A1", "n -1234.5"},
                                                   {"B1", "n 0"},
                                                   {"C1", "s año €"},
                                                   {"A2", "f =+SUM(A1,B1)"},
                                                   {"B2", "s =DATE(2024,1,31)"},
                                                   {"C2", "f =DATE(2024,1,31)"},
                                                   {"C3", "s =TIME(1,2,3)"},
                                                   {"D1", "s =DATE(2024,1,31)"},
                                                   {"merges", "A4:B5"},
                                                   {"height 2", "28"}}));
  // The value came with a thousands comma, so its cell gets a grouped number format.
  EXPECT_THAT(sheet["format A1"], EndsWith("#,##0.00"));
  EXPECT_GT(std::stoi(sheet["width C"]), 40);
  EXPECT_EQ(sheet["style C1"],
            "bold font=Courier New size=14 across=right down=top ink=FF0000 paper=0080FF");
  // Italic comes from row 2 alone, and neither the bold nor the top alignment of C1 may spread to
  // C2.
  EXPECT_THAT(sheet["style C2"], AllOf(StartsWith("italic font=Arial"), HasSubstr("down=bottom")));
  EXPECT_THAT(sheet["style A1"], StartsWith("font="));
}

TEST(CalcBridge, AProgramOfASpanishUserGetsSpanishFormats) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Do(Builtin(Fn::XlInicio, {"Ventas"}));
    Put_Cell(code, 1, 1, "1,234.50");
    // The text is read with the month first, as May 3, and the day-first format then shows it as
    // 03/05/2020.
    Put_Cell(code, 2, 1, "05/03/2020");
    Format_Cells(code, "P(dd/mm/yyyy)");
    Put_Formula(code, 3, 1, "SUM(A1,1)");
    Format_Cells(code, "P(0.000)");
    code.Do(Builtin(Fn::XlFin));
  });
  test::Installation installation;
  test::RunOptions options = test::Hidden_Export("book");
  options.environment.push_back("QZ_USE_CALC=1");
  for (const std::string& setting : test::Spanish_User()) options.environment.push_back(setting);
  const auto running = installation.Start(program, options);
  // Start does not wait for the export, so the test waits for the file and then for the shared
  // blocks to disappear before it reads the workbook.
  ASSERT_TRUE(
      test::Wait_Until([&] { return fs::exists(installation / "book.ods"); }, kSuitePatience));
  EXPECT_TRUE(test::Wait_Until([] { return test::Shared_Block_Count() == 0; }));
  // The Spanish decimal comma is also the CSV separator, so the numbers are quoted: 1234.5 + 1
  // with three decimals reads "1235,500".
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(installation / "book.ods", "csv")),
            "\"1.234,50\"\n03/05/2020\n\"1235,500\"\n");
}

// The sockets in /tmp on which the process listens, which the suite names OSL_PIPE_*.
std::vector<fs::path> Pipes_Of(pid_t process) {
  std::set<std::string> held;
  for (const auto& descriptor : fs::directory_iterator(fmt::format("/proc/{}/fd", process))) {
    const std::string target = fs::read_symlink(descriptor.path());
    // Cuts the inode number out of the link: "socket:[12345]" has 14 characters, and 5 of them
    // from position 8 give 12345.
    if (target.starts_with("socket:[")) held.insert(target.substr(8, target.size() - 9));
  }
  std::vector<fs::path> pipes;
  std::ifstream table("/proc/net/unix");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    // Lines for sockets without a path have only seven words. The heading has eight, but its
    // seventh is no inode number and so is never among those held.
    if (words.size() == 8 && held.contains(words[6]) && words[7].starts_with("/tmp/OSL_PIPE_"))
      pipes.emplace_back(words[7]);
  }
  return pipes;
}

// Nor does it leave its pipes behind.
TEST(CalcBridge, ASuiteThatDiesCostsNeitherTheBridgeNorTheEarlierFile) {
  test::Write_File("b c#1.ods", "earlier");
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_PROBE);
  test::Child bridge(Bridge("qzcalc"));
  // One record is queued, and the test takes a progress of 2 as the sign that the suite is up.
  ASSERT_TRUE(test::Wait_Until([&] { return block.Progress() == 2; }, kSuitePatience));
  // The bridge starts a launcher, and the launcher starts the suite, which is therefore the
  // grandchild.
  const pid_t suite = Child_Of(Child_Of(bridge.Handle().Id()));
  // The pipes must be listed before the kill, because a dead process no longer shows its
  // descriptors.
  const std::vector<fs::path> pipes = Pipes_Of(suite);
  EXPECT_FALSE(pipes.empty());
  kill(suite, SIGKILL);
  ASSERT_TRUE(test::Wait_Until([&] { return !Process_Exists(suite); }));
  // Queued only once the suite is gone, so the bridge meets the loss while it still has a cell to
  // write and a book to save.
  block.Add(XL_CMD_VALUE, "A1", "x");
  block.Add(XL_CMD_END);

  const test::Outcome outcome = bridge.Finish();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.errors, HasSubstr("OpenOffice/Calc workbook could not be saved"));
  EXPECT_EQ(test::Read_File("b c#1.ods"), "earlier");
  for (const fs::path& pipe : pipes) EXPECT_FALSE(fs::exists(fs::symlink_status(pipe))) << pipe;
}

TEST(CalcBridge, AVisibleExportIsSavedAndLeftToTheUser) {
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "A1", "x");
  // The bare QZ_EXCEL_HIDDEN comes after the QZ_EXCEL_HIDDEN=1 that Bridge sets, and this export
  // has to be a visible one.
  Command command = Bridge("qzcalc");
  // The suite draws its windows into memory.
  command.environment.insert(command.environment.end(),
                             {"QZ_EXCEL_HIDDEN", "SAL_USE_VCLPLUGIN=svp"});
  test::Child bridge(command);
  ASSERT_TRUE(test::Wait_Until([&] { return block.Progress() == 2; }, kSuitePatience));
  // Looked up while the bridge still runs, since afterwards its children can no longer be found
  // through it.
  const pid_t launcher = Child_Of(bridge.Handle().Id());
  block.Add(XL_CMD_USER_INPUT, "", "", 0, 1);
  block.Add(XL_CMD_END);

  EXPECT_EQ(bridge.Finish().exitCode, 0);
  // An .ods file is a zip archive, which begins with "PK".
  EXPECT_THAT(test::Read_File("b c#1.ods"), StartsWith("PK"));
  EXPECT_TRUE(fs::exists(".~lock.b c#1.ods#")) << "the open document is that file";
  // The user's suite, killed here, would leave its pipes.
  const pid_t suite = Child_Of(launcher);
  const std::vector<fs::path> pipes = Pipes_Of(suite);
  // A negative number addresses a whole process group, so this succeeds only if the launcher leads
  // one of its own. The suite's number and pipes had to be read before.
  EXPECT_EQ(kill(-launcher, SIGKILL), 0);
  EXPECT_TRUE(test::Wait_Until([&] { return !Process_Exists(suite); }));
  for (const fs::path& pipe : pipes) fs::remove(pipe);
}

TEST(CalcBridge, AMissingBlockEndsTheExportUnsaved) {
  // The first run finds no block at all. The second opens FIRST and fails on the block it names
  // next, which must leave neither a saved file nor a profile behind.
  EXPECT_THAT(test::Run_Command(Bridge("qzcalc")).errors,
              HasSubstr("The mapping file <FIRST> could not be opened."));
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_NEXT_MAP, "", "GONE");
  EXPECT_THAT(test::Run_Command(Bridge("qzcalc"), kSuitePatience).errors, HasSubstr("<GONE>"));
  EXPECT_THAT(test::Read_File("qzexcel.log"), EndsWith("Forced close due to error: 0\n"));
  EXPECT_FALSE(fs::exists("b c#1.ods"));
  EXPECT_TRUE(fs::is_empty("temporary"));
}

TEST(CalcBridge, APythonProducerDrivesItToo) {
  Command command = Bridge("qzexcel");
  // Removes the entry by its exact text, so it must match what Bridge writes.
  std::erase(command.environment, "XL_NMAP=FIRST");
  const std::string answers = test::Run_Bridge_On_Independent_Queue(R"([
    [[20, 1, 1, "A1", "Bono", 0, 0], [20, 1, 2, "B1", "1234.5", 0, 0]],
    [[22, 1, 2, "B1", "#,##0.00", 4, 0], [21, 2, 2, "B2", "=B1*2", 0, 0]],
    [[25, 0, 0, "", "", 0, 0]]
  ])",
                                                                    command);
  // The three inner lists are three blocks, and each must end with progress -1.
  EXPECT_THAT(answers, HasSubstr(R"("progress": [-1, -1, -1])"));
  ASSERT_TRUE(fs::exists("b c#1.ods")) << answers;
  fs::rename("b c#1.ods", "book.ods");
  EXPECT_THAT(
      test::Read_Workbook(test::Convert_Workbook("book.ods", "xlsx")),
      IsSupersetOf(test::SheetFacts{{"A1", "s Bono"}, {"B1", "n 1234.5"}, {"B2", "f =B1*2"}}));
}

}  // namespace
}  // namespace kiv::builder

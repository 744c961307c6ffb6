// The bridge alone, on queues made by hand.
#include <gmock/gmock.h>

#include "platform/bytes.h"
#include "platform/environment.h"
#include "support/locations.h"
#include "support/workbooks/workbooks.h"
#include "xlauto/qzexcel/excel_driver.h"

namespace kiv::xlauto {
namespace {

using test::HandMadeBlock;
using testing::AllOf;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;
using Settings = std::vector<std::string>;

// The status expected on a record that the bridge could not carry out, while the records after it
// still run.
constexpr int kRefused = 1004;

// The command starts from settings that suit most tests, with the first block called FIRST. The
// caller's settings go last, as the tests count on them to win over these: "XL_NMAP=NONE" replaces
// the name, and a bare "XL_NMAP" leaves the variable undefined.
Command Bridge(const Settings& settings = {}) {
  Command command{.program = test::System_Directory() / "qzexcel",
                  .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=1", "QZ_EXCEL_HIDDEN=1",
                                  "QZ_EXCEL_SAVE_FILE=book.xlsx", "LC_ALL=C"}};
  command.environment.insert(command.environment.end(), settings.begin(), settings.end());
  return command;
}

// What it tells the user about an export of one cell.
std::string Messages_Of_Export(const Settings& settings) {
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "A1", "one");
  block.Add(XL_CMD_END);
  const test::Outcome outcome = test::Run_Command(Bridge(settings));
  // The exit code is 0 even for the exports that fail with a message, so callers judge by the text
  // returned.
  EXPECT_EQ(outcome.exitCode, 0);
  return outcome.errors;
}

// Notes what the desktop is asked to open in the file "opened".
std::string Desktop_Setting() {
  // The note is written under another name and then renamed, so a test that waits for "opened"
  // does not find it half written.
  test::Write_File("desk/xdg-open", "#!/bin/sh\nprintf %s \"$1\" > opening && mv opening opened\n");
  fs::permissions("desk/xdg-open", fs::perms::owner_all);
  // The folder goes in front of the inherited PATH, so this xdg-open is found first and the script
  // still finds mv.
  return fmt::format("PATH={}:{}", fs::absolute("desk").string(), *environment::Get_Native("PATH"));
}

// Three blocks are linked by NEXT_MAP records, and bad records are spread among good ones.
// Progress must end at -1 in each block, which shows that a refused record does not stop the
// chain.
TEST(ExcelBridge, FollowsTheChainAndAnswersEachRecord) {
  HandMadeBlock first("FIRST"), second("SECOND"), third("THIRD");
  first.Add(XL_CMD_VALUE, "A1", "overtaken");
  first.Add(XL_CMD_FORMULA, "A1", "=1+1");
  // Text by the cell's format, and by the column's, which come after the values.
  const std::string asText = ByteWriter().PaddedText("@", kXlItemSize).Take();
  first.Add(XL_CMD_VALUE, "C3", "=TIME(1,2,3)");
  first.Add(XL_CMD_CELL_FORMAT, "C3", asText, static_cast<int>(XlItem::NumberFormat));
  first.Add(XL_CMD_VALUE, "D1", "=DATE(2024,1,31)");
  first.Add(XL_CMD_COLUMN_FORMAT, "D", asText, static_cast<int>(XlItem::NumberFormat));
  const size_t badAddress = first.Add(XL_CMD_VALUE, "C", "x");
  const size_t unknown = first.Add(31);
  // The link and the probe both carry 77. Afterwards the link still reads 77, so it gets no
  // answer, while the probe's 77 has become 0.
  const size_t link = first.Add(XL_CMD_NEXT_MAP, "", "SECOND", 77);
  second.Add(XL_CMD_VALUE, "B1:C2", std::string(1500, 'w'));
  // Colours have red in the lowest byte: 0x0000FF reads back as ink FF0000, and 0xFF8000 as paper
  // 0080FF.
  second.Add(XL_CMD_CELL_FORMAT, "B1", ByteWriter().I32(0x0000FF).I32(0xFF8000).Zeros(32).Take(),
             13);
  const size_t badFormula = second.Add(XL_CMD_FORMULA, "D1", "=SUM(A1");
  // 702 columns by 65535 rows are some 46 million cells, which the bridge must refuse and not try
  // to format one by one.
  const size_t hugeRange = second.Add(XL_CMD_CELL_FORMAT, "A1:ZZ65535", "", 1);
  const size_t probe = second.Add(XL_CMD_PROBE, "", "", 77);
  second.Add(XL_CMD_NEXT_MAP, "", "THIRD");
  third.Add(XL_CMD_END);

  EXPECT_EQ(test::Run_Command(Bridge()).errors, "");
  EXPECT_THAT((std::array{first.Progress(), second.Progress(), third.Progress()}),
              testing::Each(-1));
  EXPECT_THAT((std::array{first.Status(badAddress), first.Status(unknown),
                          second.Status(badFormula), second.Status(hugeRange)}),
              testing::Each(kRefused));
  EXPECT_EQ(first.Status(link), 77);
  EXPECT_EQ(second.Status(probe), 0);
  test::SheetFacts sheet = test::Read_Workbook("book.xlsx");
  // A1 holds the formula that came after the value, and D1 keeps its text because the unbalanced
  // formula was refused.
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"A1", "f =1+1"},
                                                   {"C3", "s =TIME(1,2,3)"},
                                                   {"D1", "s =DATE(2024,1,31)"},
                                                   {"C2", "s " + std::string(1500, 'w')}}));
  EXPECT_THAT(sheet["style B1"], EndsWith("ink=FF0000 paper=0080FF"));
  // Without QZ_LOG_EXCEL, even four refused records leave no log.
  EXPECT_FALSE(fs::exists("qzexcel.log"));
}

TEST(ExcelBridge, ABrokenQueueShowsWhatArrivedButSavesNothing) {
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_USER_INPUT);
  block.Add(XL_CMD_VALUE, "A1", "arrived");
  block.AddMalformed();
  // The bare name takes away the default that hides the workbook, so the bridge hands it to the
  // desktop. TMPDIR keeps what it writes on the way in the test's folder.
  const Settings visible{"QZ_EXCEL_HIDDEN", Desktop_Setting(),
                         "TMPDIR=" + fs::current_path().string()};
  EXPECT_THAT(test::Run_Command(Bridge(visible)).errors,
              HasSubstr("has no sent data for a long time"));
  // Progress is the number of the record to be done next, counted from 1: two are done, and the
  // malformed third is where it stopped.
  EXPECT_EQ(block.Progress(), 3);
  EXPECT_FALSE(fs::exists("book.xlsx"));
  // The opener is a process of its own, so its note may come after the bridge has ended.
  ASSERT_TRUE(test::Wait_Until([] { return fs::exists("opened"); }));
  EXPECT_EQ(test::Read_Workbook(test::Read_File("opened"))["A1"], "s arrived");
}

TEST(ExcelBridge, AReaderRunsOutOfPatience) {
  const HandMadeBlock block("FIRST");
  QueueReader queue;
  ASSERT_EQ(queue.Open("FIRST"), WinError::None);
  // The loop runs inside the test here, with so little patience that it soon gives up on a block
  // that stays empty.
  EXPECT_EQ(Bridge_Command_Loop(queue, {std::chrono::milliseconds(1), 3}, {}).end,
            LoopEnd::TimedOut);
}

// The extension is replaced in the last part of the path alone. A cut at the first ".xls" of
// "A.XLS.D\book" would give a.xlsx, which is why a file of that name must keep its text. The
// backslash separates folders, and the folder is found in spite of its case.
TEST(ExcelBridge, SavesUnderTheRightName) {
  fs::create_directory("a.xls.d");
  test::Write_File("a.xlsx", "another file");
  for (const auto& [setting, file] :
       std::map<std::string, std::string>{{"A.XLS.D\\book", "a.xls.d/book.xlsx"},
                                          {"b.v2.XLS", "b.v2.xlsx"},
                                          {"c.ods", "c.xlsx"}}) {
    EXPECT_EQ(Messages_Of_Export({"QZ_EXCEL_SAVE_FILE=" + setting}), "");
    // An xlsx file is a ZIP archive, and those start with "PK".
    EXPECT_THAT(test::Read_File(file), StartsWith("PK")) << setting;
  }
  EXPECT_EQ(test::Read_File("a.xlsx"), "another file");
}

TEST(ExcelBridge, AFailedSaveKeepsTheEarlierFile) {
  test::Write_File("book.xlsx", "earlier");
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_END);
  Command limited = Bridge();
  // The size limit makes the save fail midway. XFSZ is ignored, which exec passes on, so the write
  // returns an error instead of killing the bridge. The shell receives the bridge's path as $0, so
  // it must be taken before the next line replaces the program.
  limited.arguments = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\"", limited.program};
  limited.program = "/bin/sh";
  EXPECT_THAT(test::Run_Command(limited).errors,
              HasSubstr("The Excel workbook could not be saved"));
  EXPECT_EQ(test::Read_File("book.xlsx"), "earlier");
  // The queue counts as done although the save failed, so a program would not be left waiting.
  EXPECT_EQ(block.Progress(), -1);
}

// Each case changes the defaults just enough for one message. Sheet names are compared without
// case, so "Twice" and "twice" clash, and folder.xls fails because its final name, folder.xlsx, is
// a folder.
TEST(ExcelBridge, TellsWhyItCannotExport) {
  fs::create_directory("folder.xlsx");
  for (const auto& [settings, message] : std::vector<std::pair<Settings, std::string>>{
           {{"XL_NMAP"}, "El nombre de mapping no está definido"},
           {{"XL_NMAP=NONE"},
            "The mapping <NONE> could not be opened.\nLast error 0x2: No such file"},
           {{"QZ_USE_EXCEL=1", "QZ_USE_CALC=1", "QZ_EXCEL_VERSION=0"},
            "does not have Excel installed"},
           {{"QZ_USE_EXCEL=1", "QZ_EXCEL_VERSION=4"}, "has a previos version to 5.0"},
           {{"QZ_USE_EXCEL=1", "QZ_EXCEL_VERSION=7"}, "version could not be identified"},
           {{"XL_SHEET=Twice;twice"}, "Error while naming sheet, Error : 800A03EC"},
           {{"QZ_EXCEL_SAVE_FILE=folder.xls"}, "folder.xlsx already exists"},
       }) {
    EXPECT_THAT(Messages_Of_Export(settings), HasSubstr(message));
  }
  EXPECT_FALSE(fs::exists("book.xlsx"));
}

TEST(ExcelBridge, EachGenerationNamesAndTracesInItsOwnWay) {
  const auto exportWith = [](int version, const std::string& sheets) {
    // The log of the call before must go, or its lines would satisfy or spoil the next check.
    fs::remove("qzexcel.log");
    Messages_Of_Export(
        {fmt::format("QZ_EXCEL_VERSION={}", version), "XL_SHEET=" + sheets, "QZ_LOG_EXCEL=1"});
    // The "\n" that the checks expect after the sheet names is the log's first character, so it
    // also proves that no further sheet follows.
    return test::Read_Workbook("book.xlsx")["sheets"] + test::Read_File("qzexcel.log");
  };
  // Version 16 skips the empty name, calls the unusable one Sheet0 and logs cell texts. Version 9
  // ends with Sheet1 alone and logs the save, and version 8 logs the naming of sheets but not the
  // save.
  EXPECT_THAT(exportWith(16, "!!;;B"),
              AllOf(StartsWith("Sheet0;B\n"), HasSubstr("\"one\""),
                    ContainsRegex("\\([0-9]+\\) -->   \"LOG QZEXCEL\"\n")));
  EXPECT_THAT(exportWith(9, "1st;B"), AllOf(StartsWith("Sheet1\n"), HasSubstr("Archivo guardado"),
                                            Not(HasSubstr("\"one\""))));
  EXPECT_THAT(exportWith(8, "!!;B"),
              AllOf(StartsWith("Sheet1;B\n"), HasSubstr("sheet named (2 | B)"),
                    Not(HasSubstr("Archivo guardado"))));
}

TEST(ExcelBridge, AFullLogRollsOverInItsOwnFolder) {
  test::Write_File("my.logs/bridge1.log", "old");
  test::Write_File("my.logs/bridge.log", "");
  // The file grows to 1,996,488,705 bytes without that much data being written. As bridge1.log is
  // taken, the full log must become bridge2.log, and the dot in the folder's name must not be
  // mistaken for the extension's.
  fs::resize_file("my.logs/bridge.log", 0x77000001);
  Messages_Of_Export(
      {"QZ_LOG_EXCEL=1", "QZEXCELLOGFILE=my.logs/bridge.log", "XL_SHEET=a\r\nb\r\n"});
  ASSERT_EQ(fs::file_size("my.logs/bridge2.log"), 0x77000001);
  EXPECT_THAT(test::Read_File("my.logs/bridge.log"), HasSubstr("\"a  b\""));
}

TEST(ExcelBridge, ACrashReportNamesTheLastCell) {
  HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "C7", "x");
  test::Child bridge(Bridge());
  // The block has no end record, so the bridge stays waiting for record 2. The signal thus arrives
  // after C7 is done and before anything else can become the last position.
  ASSERT_TRUE(test::Wait_Until([&] { return block.Progress() == 2; }));
  bridge.Handle().Signal(SIGSEGV);
  EXPECT_TRUE(test::Wait_Until(
      [&] { return bridge.Errors().find("Last position : C7") != std::string::npos; }));
  EXPECT_EQ(bridge.Finish().exitCode, 128 + SIGSEGV);
  EXPECT_THAT(test::Read_File("qzexcel.log"),
              AllOf(HasSubstr("Last position : C7\n\nModule: /"), HasSubstr("Call Stack:")));
}

// SUMIF, the quoted "SUM(" and the SUM with no parenthesis after it stay as they are, while a
// space before the parenthesis, as in STDEV, does not prevent the change.
TEST(ExcelBridge, SpanishNamesReplaceWholeFunctionNamesOnly) {
  EXPECT_EQ(With_Spanish_Function_Names(R"x(=SUM(A1)+SUMIF(B:B,"SUM(")/STDEV (AVERAGE(SUM)))x"),
            R"x(=SUMA(A1)+SUMIF(B:B,"SUM(")/DESVEST (PROMEDIO(SUM)))x");
}

}  // namespace
}  // namespace kiv::xlauto

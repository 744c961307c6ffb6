/*
 * Runs exports with a shell script in the bridge's place and reads back the shared memory blocks
 * that they fill. XL_Start opens an export, the cell, formula, name and format calls add records
 * to it, and XL_End closes it. Records follows the chain of blocks from the one that XL_NMAP
 * names, and Sent gives the same list without the opening record. The script runs until the file
 * alive is removed, which lets a test choose when the bridge ends.
 */
#include "rz/export_queue/export_writer.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include "platform/bytes.h"
#include "platform/shared_memory.h"
#include "qz/base/env.h"
#include "rz/export_queue/grid_cells.h"
#include "support/children.h"

namespace kiv {
namespace {

using testing::ElementsAre;

// The bridge here reads nothing, and lives for as long as a file does.
class ExportWriter : public testing::Test {
 protected:
  ExportWriter() {
    test::Set_Variable("LC_ALL", "C");
    test::Write_File("alive", "");
    test::Write_File("qzexcel", "#!/bin/sh\nwhile [ -e alive ]; do sleep 0.05; done\n");
    fs::permissions("qzexcel", fs::perms::owner_all);
  }
  // The file goes first, because the script runs for as long as it exists and the blocks are kept
  // for the script.
  ~ExportWriter() override {
    fs::remove("alive");
    XL_Wait_Maps();
  }

  // As "code address item value payload", read by the documented offsets.
  std::vector<std::string> Records() {
    std::vector<std::string> records;
    SharedMemory block;
    EXPECT_EQ(block.Open(*Get_Env("XL_NMAP")), WinError::None);
    for (size_t at = 0; block.IsOpen();) {
      ByteReader record({&block.Bytes()[at], block.Bytes().size() - at});
      // Braces evaluate their items from left to right, so the five reads follow the record's
      // layout. As arguments of a function they would have no fixed order.
      const auto [size, code, sequence, item, value] =
          std::array{record.I32(), record.I32(), record.I32(), record.I32(), record.I32()};
      // Sequence numbers start at 1 and run on across blocks, so a zero marks the unwritten rest
      // of a block.
      if (sequence == 0) break;
      EXPECT_EQ(sequence, std::ssize(records) + 1);
      const std::string address(record.Seek(40).ZeroTerminated());
      const std::string payload(record.Seek(60).ZeroTerminated());
      // The payload starts at byte 60. A record with an item has a fixed size of 101, while one
      // without is as long as its text and the closing zero: 61 + 7 = 68 for 1234.50.
      EXPECT_EQ(size, item != 0 ? 101 : 61 + std::ssize(payload));
      records.push_back(fmt::format("{} {} {} {} {}", code, address, item, value, payload));
      // Code 28 carries the name of the next block, where reading starts again at 0. The payload
      // is a copy, so it outlives the block that the next line replaces.
      at = code == 28 ? 0 : at + size;
      if (code == 28) block.Open(payload);
    }
    return records;
  }

  // Without the one that every export begins with.
  std::vector<std::string> Sent() {
    std::vector<std::string> records = Records();
    records.erase(records.begin());
    return records;
  }
};

TEST_F(ExportWriter, WritesCellsFormulasAndNames) {
  EXPECT_EQ(XL_Put_Cell({1}, {1}, "x"), XlResult::NotActive);
  ASSERT_EQ(XL_Start("Ventas"), XlResult::Done);
  XL_Put_Cell({3}, {28}, "1,234.50", XlDateReading{});
  // The signs count from the cell before, AB3: row 3 + 2 = 5 and column 28 - 27 = 1, which is A5.
  // Without a date reading the text is not converted and loses just the blanks at its end.
  XL_Put_Cell({2, "+"}, {27, "-"}, "1,234.50  ");
  // Empty parentheses mean the column or row before the formula's own: from E12000, #c() is D and
  // #f() is 11999. The #C( that is never closed stays as written.
  XL_Put_Formula({12000}, {5}, "SUM(#C(3)1:#c()#f())+#C(");
  XL_Sheet_Name(std::string(40, 'n'));
  EXPECT_EQ(XL_Sheet_Name(""), XlResult::EmptyName);
  // The leading blank is dropped and the text cut to 2043 characters, the last of which is still
  // its own last one, z.
  XL_Put_Cell({1}, {1}, " " + std::string(3000, 'a') + "z");
  XL_End();
  EXPECT_THAT(
      Records(),
      ElementsAre("26  0 0 ", "20 AB3 0 0 1234.50", "22 AB3 4 0 #,##0.00", "20 A5 0 0 1,234.50",
                  "21 E12000 0 0 =SUM(C1:D11999)+#C(", "30  0 0 " + std::string(30, 'n'),
                  "20 A1 0 0 " + std::string(2042, 'a') + "z", "26  0 1 ", "25  0 0 "));
  EXPECT_EQ(XL_End(), XlResult::NotActive);
}

TEST_F(ExportWriter, SendsOneRecordForEachFormatItem) {
  XL_Start("");
  XL_Set_Range(1, 1, 5, 3);
  XL_Send_Format(" +b X I", XL_CMD_CELL_FORMAT);
  XL_Set_Range(0, 2);
  // A closing parenthesis within a format belongs to it if it is part of a pair or follows an
  // underscore: P(0_);(0)) sends 0_);(0).
  XL_Send_Format("W(15)W(12)W(20)P(@)F{A (b)}P(0_);(0))N(9)", XL_CMD_COLUMN_FORMAT);
  XL_Send_Format(XL_Colour_Item({'x', 0}) + "UO123", XL_CMD_ROW_FORMAT);
  // This sends nothing: the name of 40 characters is refused, and the B behind it goes unsent too.
  XL_Send_Format("F(" + std::string(40, 'f') + ")B", XL_CMD_ROW_FORMAT);
  // A brace later in the text does not end an item that began with a parenthesis.
  XL_Send_Format("F(Arial) P{0.00}", XL_CMD_CELL_FORMAT);
  EXPECT_THAT(Sent(), ElementsAre("22 A1:C5 1 0 ", "24 B 5 15 ", "24 B 5 20 ", "24 B 4 0 @",
                                  "24 B 6 0 A (b)", "24 B 4 0 0_);(0)", "24 B 7 9 ", "23 B 13 0 x",
                                  "23 B 3 0 ", "22 B 6 0 Arial", "22 B 4 0 0.00"));
}

TEST_F(ExportWriter, PreparesTheDatesAndTimesOfAGrid) {
  XL_Start("");
  const auto date = [](std::string text, const XlCellSource& source) {
    return XL_Date_Cell(text, 1, 1, source, {}) ? text : "no";
  };
  const auto time = [](std::string text, const XlCellSource& source) {
    return XL_Time_Cell(text, 2, 1, source, false) ? text : "no";
  };
  EXPECT_EQ(date("31/01/24", {.raw = "20240131"}), "=DATE(2024,01,31)");
  EXPECT_EQ(date("x", {ValueType::Date, "20240131", "{DD}-{MM}-{YYYY}"}), "=DATE(2024,01,31)");
  EXPECT_EQ(date("", {ValueType::Date, "00000000"}), "");
  EXPECT_EQ(date("31/02/24", {.raw = "20240231"}), "no");
  EXPECT_EQ(time("09:30:05.12345", {.raw = "093005"}), "=TIME(09,30,05)");
  EXPECT_EQ(time("x", {ValueType::Time, "093005", "{HH}:{II}:{SS} h"}), "=TIME(09,30,05)");
  EXPECT_EQ(time("24:00:00", {.raw = "240000"}), "no");
  // Refused values send no format, so seven calls leave five records. The empty date is accepted
  // and has one.
  EXPECT_THAT(Sent(),
              ElementsAre("22 A1 4 0 dd/mm/yy", "22 A1 4 0 DD-MM-yyyy", "22 A1 4 0 dd/mm/yyyy",
                          "22 A2 4 0 [h]:mm:ss.000", "22 A2 4 0 HH:MM:SS"));
}

TEST_F(ExportWriter, KeepsEveryBlockWholeUntilTheBridgeEnds) {
  SharedMemory anotherProgram;
  // The name is taken beforehand, so the writer has to pick others for its blocks, which the
  // pattern [^H]EDCBA checks below.
  anotherProgram.Create("HEDCBA", kXlBlockSize);
  XL_Start("");
  const std::string text(2000, 't');
  // Each record takes 61 + 2000 bytes, so 300 of them fill 618300 bytes. That needs three blocks,
  // joined by two records of code 28.
  for (int row = 1; row <= 300; ++row) ASSERT_EQ(XL_Put_Cell({row}, {1}, text), XlResult::Done);
  XL_End();
  XL_Release_Maps();
  // The second call still counts three blocks, since asking again must not let go of any while the
  // script runs.
  EXPECT_EQ(XL_Release_Maps(), 3);

  const std::vector<std::string> records = Records();
  EXPECT_THAT(records, testing::Contains(testing::EndsWith(text)).Times(300));
  EXPECT_THAT(records, testing::Contains(testing::MatchesRegex("28  0 0 [^H]EDCBA")).Times(2));
  fs::remove("alive");
  EXPECT_TRUE(test::Wait_Until([] { return XL_Release_Maps() == 0; }));
}

TEST_F(ExportWriter, SaysSoWhenNoFurtherBlockCanBeMade) {
  XL_Start("");
  rlimit usual{};
  getrlimit(RLIMIT_NOFILE, &usual);
  // Only the soft limit drops to zero. The hard one is kept, because a process without privileges
  // could not raise it again.
  const rlimit none{0, usual.rlim_max};
  XlResult result = XlResult::Done;
  const std::string text(2000, 't');
  setrlimit(RLIMIT_NOFILE, &none);
  for (int row = 1; row <= 200 && !Failed(result); ++row) result = XL_Put_Cell({row}, {1}, text);
  // The limit is restored before the checks, as Records has to open the blocks itself.
  setrlimit(RLIMIT_NOFILE, &usual);
  EXPECT_EQ(result, XlResult::NoBlock);
  // A failed block does not end the export: once descriptors are to be had again, the next cell is
  // written and is the last record.
  EXPECT_EQ(XL_Put_Cell({999}, {1}, text), XlResult::Done);
  EXPECT_EQ(Records().back(), "20 A999 0 0 " + text);
}

TEST_F(ExportWriter, RunsOneExportAtATime) {
  XL_Start("");
  Set_Env("QZ_EXCEL_HIDDEN", "1");
  EXPECT_EQ(XL_Start(""), XlResult::AlreadyActive);
  // Even a start that is refused uses up the setting, so it cannot hide a later export.
  EXPECT_FALSE(Get_Env("QZ_EXCEL_HIDDEN"));
  EXPECT_TRUE(XL_Bridge_Is_Running());
  fs::remove("alive");
  EXPECT_TRUE(test::Wait_Until([] { return !XL_Bridge_Is_Running(); }));
  XL_End();
  fs::remove("qzexcel");
  EXPECT_EQ(XL_Start(""), XlResult::NoBridge);
  EXPECT_EQ(XL_Enable_Input(true), XlResult::NotActive);
}

}  // namespace
}  // namespace kiv

// Exports by built programs, and reading workbooks back with other people's software.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/shared_memory.h"
#include "support/programs/run.h"

namespace kiv::test {

// The first sheet as openpyxl sees it, in UTF-8:
//   "B2" -> "n 12.5"  (s text, n number, d date, f formula)    "format B2" -> "#,##0.00"
//   "style B2" -> "bold font=Arial size=11 across=center down=None ink=FF0000 paper=0000FF"
//   "sheets" -> "Ventas;Compras"    "merges" -> "A1:C1"    "pictures" -> "row,column"
//   "width B" -> "20"    "height 2" -> "30"
using SheetFacts = std::map<std::string, std::string>;
SheetFacts Read_Workbook(const fs::path& file);

// Has LibreOffice calculate the file and write it into the current directory as "csv" or "xlsx".
fs::path Convert_Workbook(const fs::path& file, const std::string& format);

// Has queue_peer.py, which knows only the record table, write a chain of blocks, one for each JSON
// list of records, and run the bridge on it. Answers, in JSON, the bridge's exit code and what it
// wrote back into the blocks.
std::string Run_Bridge_On_Independent_Queue(std::string_view lists, const Command& bridge);

// The file into which queue_peer.py, started as the bridge, writes the records that it read.
fs::path Install_Independent_Bridge(const fs::path& systemDirectory);

// Settings for a child process under which its user is in Spain.
std::vector<std::string> Spanish_User();

// Settings for a program whose export is not shown, and saved under that name.
RunOptions Hidden_Export(const std::string& saveFile);

// The blocks of shared memory that exist for this test's user.
int Shared_Block_Count();

// A block of an export queue, written byte by byte without the run-time's help.
class HandMadeBlock {
 public:
  explicit HandMadeBlock(const std::string& name);

  // These answer the record's offset.
  size_t Add(int32_t code, std::string_view address = "", std::string_view payload = "",
             int32_t item = 0, int32_t value = 0);
  size_t AddMalformed();

  int32_t Status(size_t record) const;
  int32_t Progress() const;

 private:
  SharedMemory memory_;
  size_t end_ = 0;
};

}  // namespace kiv::test

namespace kiv::builder {

void Put_Cell(Code& code, const Expr& row, const Expr& column, const Expr& value);
void Put_Formula(Code& code, int row, int column, const Expr& formula);
// For the current cell or range.
void Format_Cells(Code& code, const Expr& items);

}  // namespace kiv::builder

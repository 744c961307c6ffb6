/*
 * Helps tests check spreadsheet output by means that are independent of the bridge under test.
 * Python scripts play the other side of the queue or describe a finished workbook, and LibreOffice
 * converts one. Such commands go through Output_Of, which turns a failing exit code into an
 * exception. HandMadeBlock instead lays out records in shared memory byte by byte, so that a test
 * can also offer a malformed one. The last functions add spreadsheet calls to a program being
 * built.
 */
#include "support/workbooks/workbooks.h"

#include <algorithm>
#include <atomic>
#include <sstream>

#include <fmt/format.h>

#include "platform/bytes.h"
#include "platform/paths.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv::test {
namespace {

constexpr size_t kBlockSize = 262144;
constexpr size_t kSequenceAt = 8;
// Counted from the start of a record, as kSequenceAt is. Add writes its item argument at this
// place.
constexpr size_t kStatusAt = 12;
constexpr size_t kAddressSize = 20;
// Ten words of 4 bytes, the address of 20 and the zero that ends an empty payload: 40 + 20 + 1.
constexpr size_t kSmallestRecord = 61;

std::string Output_Of(Command command) {
  const Outcome outcome = Run_Command(std::move(command));
  // Both streams go into the message, since a tool may report its failure on either.
  if (outcome.exitCode != 0) throw std::runtime_error(outcome.output + outcome.errors);
  return outcome.output;
}

fs::path Queue_Peer() { return Source_Directory() / "tests/support/workbooks/queue_peer.py"; }

}  // namespace

std::string Run_Bridge_On_Independent_Queue(std::string_view lists, const Command& bridge) {
  Write_File("records.json", lists);
  Command command{
      .program = "/usr/bin/python3",
      .arguments = {Queue_Peer(), "produce", Runtime_Directory(), "records.json", bridge.program}};
  // The environment follows the program as plain NAME=value arguments for the script. The
  // arguments of the bridge command itself are not passed on.
  command.arguments.insert(command.arguments.end(), bridge.environment.begin(),
                           bridge.environment.end());
  return Output_Of(command);
}

fs::path Install_Independent_Bridge(const fs::path& systemDirectory) {
  const fs::path bridge = systemDirectory / "qzexcel";
  // Absolute, because the script written below may be started from another working directory.
  fs::path records = fs::absolute(systemDirectory / "read.json");
  fs::remove(bridge);  // a link to the real one, which must stay as it is
  // exec replaces the shell, so whoever starts the bridge waits for Python itself and gets its
  // exit code.
  Write_File(bridge,
             fmt::format("#!/bin/sh\nKIV_RUNTIME_DIR='{}' exec /usr/bin/python3 '{}' read '{}'\n",
                         Runtime_Directory().string(), Queue_Peer().string(), records.string()));
  fs::permissions(bridge, fs::perms::owner_all);
  return records;
}

SheetFacts Read_Workbook(const fs::path& file) {
  const fs::path script = Source_Directory() / "tests/support/workbooks/describe_workbook.py";
  std::istringstream lines(Output_Of({.program = "/usr/bin/python3", .arguments = {script, file}}));
  SheetFacts facts;
  // The key runs to the first tab and the value to the end of the line, so a value may hold
  // further tabs. If a key comes twice, the later value stays.
  for (std::string key; std::getline(lines, key, '\t');) std::getline(lines, facts[key]);
  return facts;
}

fs::path Convert_Workbook(const fs::path& file, const std::string& format) {
  // With a profile of its own, soffice does not hand the work to an instance already running on
  // the user's profile.
  const TempDirectory profile;
  const fs::path folder = fs::absolute("converted");
  // Separated by commas, in UTF-8.
  const std::string filter = format == "csv" ? "csv:Text - txt - csv (StarCalc):44,34,76" : format;
  Output_Of({.program = "soffice",
             .arguments = {"--headless", "-env:UserInstallation=file://" + profile.Path().string(),
                           "--convert-to", filter, "--outdir", folder, file},
             .environment = {"LC_ALL=C.UTF-8"}});
  // The result keeps the base name: "sales.xls" as csv is expected at converted/sales.csv.
  return folder / file.filename().replace_extension(format);
}

std::vector<std::string> Spanish_User() {
  const fs::path folder = fs::absolute("locales");
  fs::create_directory(folder);
  // Compiles the locale into a local folder, so it need not be installed. LOCPATH then makes the C
  // library look there.
  Output_Of({.program = "localedef",
             .arguments = {"-i", "es_ES", "-f", "ISO-8859-15", folder / "es_ES"}});
  return {"LOCPATH=" + folder.string(), "LC_ALL=es_ES"};
}

RunOptions Hidden_Export(const std::string& saveFile) {
  return {.environment = {"QZ_EXCEL_HIDDEN=1", "QZ_EXCEL_SAVE_FILE=" + saveFile, "LC_ALL=C.UTF-8"}};
}

int Shared_Block_Count() {
  // Looks at direct entries of the folder, whoever made them, so blocks left by others count too.
  return std::ranges::count_if(fs::directory_iterator(Runtime_Directory()), [](const auto& entry) {
    return entry.path().extension() == ".block";
  });
}

HandMadeBlock::HandMadeBlock(const std::string& name) {
  if (Failed(memory_.Create(name, kBlockSize))) throw std::runtime_error("no block " + name);
}

size_t HandMadeBlock::Add(int32_t code, std::string_view address, std::string_view payload,
                          int32_t item, int32_t value) {
  ByteWriter record;
  // The size covers the whole record: a payload of 4 bytes gives 65. The zero after the code is
  // the sequence word, which marks the record as not yet ready.
  record.U32(kSmallestRecord + payload.size()).I32(code).I32(0).I32(item).I32(value);
  // 1 for a single cell such as "A1", 0 for a range such as "A1:B2".
  record.I32(address.find(':') == std::string_view::npos).Zeros(4 * sizeof(int32_t));
  record.PaddedText(address, kAddressSize).ZeroTerminated(payload);
  record.View().copy(&memory_.Bytes()[end_], record.Size());
  // The fence keeps the record's bytes ahead of the sequence word. Without it a reader in another
  // process could see the 1 before the contents.
  std::atomic_thread_fence(std::memory_order_release);
  Store(&memory_.Bytes()[end_ + kSequenceAt], int32_t{1});
  // Returns where this record starts and moves the end past it: from 100, a record of 65 bytes
  // returns 100 and leaves 165.
  return std::exchange(end_, end_ + record.Size());
}

size_t HandMadeBlock::AddMalformed() {
  const size_t record = Add(0);
  // A size of 0 is below the smallest record. end_ has already moved on by the real size, so a
  // later Add does not overwrite this one.
  Store(&memory_.Bytes()[record], int32_t{0});
  return record;
}

int32_t HandMadeBlock::Status(size_t record) const {
  return Load<int32_t>(&memory_.Bytes()[record + kStatusAt]);
}

// This offset counts from the start of the block, whereas Status counts from a given record.
int32_t HandMadeBlock::Progress() const { return Load<int32_t>(&memory_.Bytes()[kSequenceAt]); }

}  // namespace kiv::test

namespace kiv::builder {

// Row and column are expressions here, so the built program can compute them, for example in a
// loop. Put_Formula takes fixed numbers.
void Put_Cell(Code& code, const Expr& row, const Expr& column, const Expr& value) {
  code.Do(Builtin(Fn::XlCelda, {"", row, "", column, value}));
}

void Put_Formula(Code& code, int row, int column, const Expr& formula) {
  code.Do(Builtin(Fn::XlFormula, {"", row, "", column, formula}));
}

void Format_Cells(Code& code, const Expr& items) { code.Do(Builtin(Fn::XlCaracterCelda, {items})); }

}  // namespace kiv::builder

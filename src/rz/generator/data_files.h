// The files in which a report is handed to the generator (docs/reports.md).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "rz/common/report_object.h"

namespace kiv::rz {

// A program path that ends in its separator.
std::string Reports_Directory();

// The file in a work folder that its users hold shared, the program and then the generator.
inline constexpr const char* kWorkDirClaim = ".en-uso";

struct WorkDirectory {
  std::string name;
  std::string unique;
  std::string path;
  // Its file kWorkDirClaim, held shared while the folder is in use, so that no sweep of another
  // machine's takes it. The generator holds its own while it runs.
  std::shared_ptr<File> claim;
};

// A new folder. A failure is told to the program, as message 997. Those that programs which have
// ended left behind go first.
std::optional<WorkDirectory> Report_Make_Work_Dir(const std::string& name);

// The folder with its files, and the print choice beside it: for a run that failed, which the
// generator leaves for its caller to read.
void Report_Remove_Work_Dir(const WorkDirectory& directory);

// Cells as they are written.
struct CsvRow {
  std::vector<std::string> names;
  std::vector<std::string> values;

  void AddName(std::string_view name);
  void AddValue(std::string_view value, bool isNumber);
  void Append(const CsvRow& other);
};

// What is written to a file that did not open, or after a write failed, is dropped; Error() says
// why, and the file that failed is removed, as the generator would print half a report.
class CsvFile {
 public:
  CsvFile() = default;
  explicit CsvFile(const std::string& path);

  bool HasHeader() const { return hasHeader_; }
  // Only the first call writes.
  void WriteHeader(const CsvRow& row);
  void WriteRow(const CsvRow& row);
  void ExtendLastRow(const CsvRow& row);
  // The first failure, from the open on.
  WinError Close();
  WinError Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  void Write(std::string_view text);
  void Flush();

  std::string path_;
  File file_;
  WinError error_ = WinError::None;
  std::string unwritten_;
  bool hasHeader_ = false;
};

enum class EntryType { Text = 0, Picture = 1, Band = 2 };

struct DescriptionEntry {
  std::string name;
  int width = 0;
  int height = 0;
  int column = 0;
  int row = 0;
  EntryType type = EntryType::Text;
};

using DescriptionEntries = std::vector<DescriptionEntry>;

struct ReportDescription {
  std::map<ReportObjectKind, DescriptionEntries> bands;
  std::vector<DescriptionEntries> blocks;
};

// The path of the description, NAME.xml in the work folder.
std::string Description_Path(const WorkDirectory& directory);
WinError Report_Write_Description(const ReportDescription& description,
                                  const WorkDirectory& directory);

}  // namespace kiv::rz

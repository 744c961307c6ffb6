/*
 * Identifies a data file by trying to open it as each declared keyed file in turn, and verifies
 * the keys of the first one that fits. For each attempt the record file borrows the data file's
 * name and gets its own back afterwards.
 */
#include "qz/interpreter/program_check.h"

#include <fmt/format.h>

#include <utility>

#include "db/file_layer.h"
#include "db/keyed/switches.h"
#include "platform/code_page.h"
#include "qz/base/path_names.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr std::string_view kCheckTag = "CHK";
constexpr std::string_view kOldVersionTag = "CTU";
constexpr OpenFlags kOpenForCheck = kOpenRead | kOpenWrite | kOpenMustExist;

class ProgramCheck {
 public:
  explicit ProgramCheck(const std::string& dataFile) : dataFile_(dataFile) {}

  // Checks the data file if it is this one.
  bool TryAs(RecordFile& file) {
    const std::string ownName = file.Name();
    file.SetName(dataFile_);
    const bool identified = Open(file, ownName);
    if (identified) {
      Log_Force_Line(fmt::format("{}, validando, definido en el fed como {}", dataFile_, ownName),
                     kCheckTag);
      Verify_Keyed_File(file.Number());
      Close_File(file.Number());
    }
    file.SetName(ownName);
    return identified;
  }

 private:
  // Both switches are set anew for each attempt, because the fallback below leaves the structure
  // check off for the file before.
  bool Open(const RecordFile& file, std::string_view ownName) {
    Set_Structure_Check(true);
    Set_Identification(true);
    if (!Failed(Open_File(file.Number(), kOpenForCheck))) return true;
    // Read after the failed open: if the switch is still on, the data file was compared by its
    // stored fields and is not this one.
    const bool storesItsFields = Keyed_Switches().identifying;
    if (storesItsFields) return false;

    if (!std::exchange(toldOfOldVersion_, true)) {
      Log_Force_Line(dataFile_ + " es versión DAT antigua, no puede ser analizado"_ansi,
                     kOldVersionTag);
    }
    Set_Structure_Check(false);
    // With nothing stored to compare, the file name without its folder has to match before the
    // open without a structure check is tried.
    return File_Name_Part(dataFile_) == File_Name_Part(ownName) &&
           !Failed(Open_File(file.Number(), kOpenForCheck));
  }

  // Only a reference: the string must outlive the check.
  const std::string& dataFile_;
  bool toldOfOldVersion_ = false;
};

}  // namespace

void Run_Program_Check(const std::string& dataFile) {
  ProgramCheck check(dataFile);
  for (const auto& file : Declared_Files()) {
    if (file != nullptr && file->Kind() == StorageKind::Keyed && check.TryAs(*file)) return;
  }
  Log_Force_Line(dataFile + ", no pudo ser identificado", kCheckTag);
}

}  // namespace kiv

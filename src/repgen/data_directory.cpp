#include "repgen/data_directory.h"

#include <fmt/format.h>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/settings_store.h"
#include "qz/base/directories.h"
#include "repgen/engine/report.h"

namespace kiv::repgen {
namespace {

constexpr std::string_view kSchemaFile = "Schema.ini";

std::vector<DirectoryEntry> Csv_Files(const ReportParameters& parameters) {
  std::vector<DirectoryEntry> files;
  if (!parameters.path.empty())
    List_Directory_Files(parameters.DataFile("*.csv"), ListingKind::Files, files);
  return files;
}

}  // namespace

std::optional<std::pair<std::string, WinError>> Write_Schema_Ini(
    const ReportParameters& parameters) {
  std::string text;
  for (const DirectoryEntry& file : Csv_Files(parameters)) {
    text += fmt::format("[{}]\r\nFormat=Delimited(;)\r\n\r\n", file.name);
  }
  if (text.empty()) return std::nullopt;
  const std::string path = parameters.DataFile(kSchemaFile);
  if (const WinError error = Replace_File(Native_Path(path), text); Failed(error))
    return std::pair{path, error};
  return std::nullopt;
}

Connection Register_Connection(const std::string& name, const std::string& directory) {
  const std::string key = settings::User_Key(kConnectionsKey);
  if (!settings::Key_Exists(key)) {
    if (!settings::Create_Key(settings::User_Key("Software"))) return Connection::NoSettings;
    if (!settings::Create_Key(key)) return Connection::NoKey;
  }
  const std::string text = fmt::format(
      "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DBQ={0};DefaultDir={0};"
      "Driver={{Driver da Microsoft para arquivos texto (*.txt; *.csv)}};DriverId=27;FIL=text;"
      "MaxBufferSize=2048;MaxScanRows=8;PageTimeout=5;SafeTransactions=0;Threads=3;UID=admin;"
      "UserCommitSync=Yes;\"",
      directory);
  return settings::Write(key, {.name = name, .data = text}) ? Connection::Registered
                                                            : Connection::NotWritten;
}

void Remove_Report_Files(const ReportParameters& parameters) {
  settings::Delete_Value(settings::User_Key(kConnectionsKey), parameters.UniqueName());
  if (parameters.path.empty()) return;
  for (const DirectoryEntry& file : Csv_Files(parameters)) {
    if (Ansi_Lower(file.name).starts_with(Ansi_Lower(parameters.name) + '_'))
      Remove_Path(parameters.DataFile(file.name));
  }
  for (const std::string& file :
       {parameters.name + ".xml", parameters.name + ".log", std::string(kSchemaFile)}) {
    Remove_Path(parameters.DataFile(file));
  }
  // The claim goes too, though the program still holds it: it has no more use for the folder,
  // which would stay with its claim in it. Removing a file in use is refused, so it goes directly.
  std::error_code ignored;
  fs::remove(Native_Path(parameters.DataFile(kWorkFolderClaim)), ignored);
  Remove_Path(parameters.path);
}

}  // namespace kiv::repgen

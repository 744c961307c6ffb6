// The report engine as the generator sees it. Every operation throws EngineError when it fails.
#pragma once

#include "platform/paths.h"
#include "repgen/engine/exports.h"
#include "repgen/engine/preview.h"

namespace kiv::repgen {

// Named connections are values of this key under the user's settings; their "DBQ=" is the
// directory of the data files.
inline constexpr std::string_view kConnectionsKey = R"(Software\Fast Reports\Connections)";

struct IfrxReportOptions {
  std::string connectionName;  // Windows-1252, as the settings are
};

struct IfrxReportEvents {
  // The file for the picture view of that name, when there is one.
  std::function<std::optional<fs::path>(const std::string& name)> onPicture;
};

class IfrxReport {
 public:
  // The template's own printer, mode and sheet become the print options.
  void Load(const fs::path& file);
  const Pages& Prepare();
  PrintChoice Show();
  void Print();
  void Design();

  // What was passed over so far.
  std::string Errors() const { return errors_.Text(); }

  IfrxResources resources;
  IfrxReportOptions reportOptions;
  IfrxPrintOptions printOptions;
  IfrxReportEvents events;

 private:
  std::optional<std::string> ReadDataFile(const std::string& name) const;
  QImage ReadPicture(const View& view);

  fs::path file_;
  std::optional<ReportTemplate> design_;
  Pages pages_;
  CollectedErrors errors_;
};

}  // namespace kiv::repgen
